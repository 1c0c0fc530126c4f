import type { Config } from 'tailwindcss';
import path from 'node:path';

const here = import.meta.dirname ?? __dirname;
const colour = (name: string) => `hsl(var(--${name}) / <alpha-value>)`;
const pair = (name: string) => ({ DEFAULT: colour(name), foreground: colour(`${name}-foreground`) });

export default {
  // Only the root values colour the page: no dark scheme follows the system.
  darkMode: 'class',
  content: [path.join(here, 'index.html'), path.join(here, '**/*.{ts,tsx}')].map((p) => p.split(path.sep).join('/')),
  theme: {
    screens: { sm: '640px', md: '768px', lg: '1024px', xl: '1280px' },
    container: { center: true, padding: '2rem', screens: { '2xl': '1400px' } },
    extend: {
      colors: {
        border: colour('border'),
        input: colour('input'),
        ring: colour('ring'),
        background: colour('background'),
        foreground: colour('foreground'),
        card: pair('card'),
        popover: pair('popover'),
        primary: pair('primary'),
        secondary: pair('secondary'),
        muted: pair('muted'),
        accent: pair('accent'),
        destructive: pair('destructive'),
        success: pair('success'),
        warning: pair('warning'),
      },
      borderRadius: {
        lg: 'var(--radius)',
        md: 'calc(var(--radius) - 2px)',
        sm: 'calc(var(--radius) - 4px)',
      },
      keyframes: {
        'fade-in': { from: { opacity: '0' }, to: { opacity: '1' } },
        'rule-in': { from: { opacity: '0', transform: 'translateY(-4px)' }, to: { opacity: '1', transform: 'translateY(0)' } },
        'tick-pop': {
          '0%': { transform: 'scale(.4)', opacity: '0' },
          '60%': { transform: 'scale(1.18)', opacity: '1' },
          '100%': { transform: 'scale(1)', opacity: '1' },
        },
        enter: { from: { opacity: '0' } },
        exit: { to: { opacity: '0' } },
      },
      animation: {
        'fade-in': 'fade-in .15s ease-out',
        'rule-in': 'rule-in .22s ease-out both',
        'tick-pop': 'tick-pop .28s cubic-bezier(.34,1.56,.64,1)',
        in: 'enter .15s',
        out: 'exit .15s',
      },
    },
  },
  plugins: [],
} satisfies Config;
