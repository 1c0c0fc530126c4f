export interface BuiltInFont {
  readonly label: string;
  readonly stack: string;
  readonly group: 'Sans serif' | 'Serif' | 'Monospace' | 'Accessible';
}

export const builtInFonts: readonly BuiltInFont[] = [
  { label: 'Inter', stack: "'Inter', system-ui, sans-serif", group: 'Sans serif' },
  { label: 'Arimo', stack: "'Arimo', Arial, Helvetica, sans-serif", group: 'Sans serif' },
  { label: 'Roboto', stack: "'Roboto', system-ui, sans-serif", group: 'Sans serif' },
  { label: 'Open Sans', stack: "'Open Sans', system-ui, sans-serif", group: 'Sans serif' },
  { label: 'Tinos', stack: "'Tinos', 'Times New Roman', Times, serif", group: 'Serif' },
  { label: 'Lora', stack: "'Lora', Georgia, serif", group: 'Serif' },
  { label: 'Merriweather', stack: "'Merriweather', Georgia, serif", group: 'Serif' },
  { label: 'EB Garamond', stack: "'EB Garamond', Garamond, Georgia, serif", group: 'Serif' },
  { label: 'JetBrains Mono', stack: "'JetBrains Mono', Consolas, monospace", group: 'Monospace' },
  { label: 'Atkinson Hyperlegible', stack: "'Atkinson Hyperlegible', Verdana, sans-serif", group: 'Accessible' },
  { label: 'Comic Neue', stack: "'Comic Neue', 'Comic Sans MS', cursive", group: 'Accessible' },
];

export const fontSizes: readonly string[] = [
  '8pt', '9pt', '10pt', '11pt', '12pt', '14pt', '18pt', '24pt', '30pt', '36pt', '48pt', '60pt', '72pt',
];

export const defaultFontSize = '12pt';

export interface Swatch {
  readonly label: string;
  readonly value: string | null;
}

export const textColours: readonly Swatch[] = [
  { label: 'Default', value: null },
  { label: 'Black', value: '#1a1a17' },
  { label: 'Dark grey', value: '#44443e' },
  { label: 'Grey', value: '#6b6b63' },
  { label: 'Light grey', value: '#9a9a90' },
  { label: 'White', value: '#ffffff' },
  { label: 'Dark red', value: '#8b1a1a' },
  { label: 'Dark orange', value: '#9a4a06' },
  { label: 'Dark yellow', value: '#8a6d00' },
  { label: 'Dark green', value: '#1f5f2e' },
  { label: 'Dark teal', value: '#0f5f5a' },
  { label: 'Dark blue', value: '#17407f' },
  { label: 'Red', value: '#c62828' },
  { label: 'Orange', value: '#d97706' },
  { label: 'Yellow', value: '#c9a70b' },
  { label: 'Green', value: '#2e7d32' },
  { label: 'Teal', value: '#0f766e' },
  { label: 'Blue', value: '#1f5fd0' },
  { label: 'Lime', value: '#5c8a10' },
  { label: 'Olive', value: '#6b7f1a' },
  { label: 'Purple', value: '#6d28d9' },
  { label: 'Magenta', value: '#a21c72' },
  { label: 'Pink', value: '#c2185b' },
  { label: 'Brown', value: '#6d4a2f' },
];

export const highlightColours: readonly Swatch[] = [
  { label: 'None', value: null },
  { label: 'Yellow', value: '#fff3a3' },
  { label: 'Lime', value: '#e4f7a1' },
  { label: 'Green', value: '#c8f0cd' },
  { label: 'Mint', value: '#c3f2e4' },
  { label: 'Cyan', value: '#c2ecf7' },
  { label: 'Blue', value: '#cfe3ff' },
  { label: 'Periwinkle', value: '#d9dcff' },
  { label: 'Lavender', value: '#e6d7fb' },
  { label: 'Pink', value: '#ffd4e5' },
  { label: 'Rose', value: '#ffd6d6' },
  { label: 'Orange', value: '#ffe0bd' },
  { label: 'Sand', value: '#f0e6cf' },
  { label: 'Grey', value: '#e4e7ec' },
  { label: 'Slate', value: '#dfe3e8' },
  { label: 'Stone', value: '#eae7e1' },
  { label: 'Cream', value: '#fbf3dd' },
  { label: 'Blush', value: '#fae3ec' },
];
