import { getBridge } from '@/services/bridge';
import { callShell } from '@/services/shell';

export interface ExportFile {
  filename: string;
  mime: string;
  data: string;
}

export function base64Bytes(data: string): Uint8Array<ArrayBuffer> {
  const binary = atob(data);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Answers whether the file was saved: false when the user cancelled the save dialog.
export async function saveExportFile({ filename, mime, data }: ExportFile): Promise<boolean> {
  const bridge = getBridge();
  if (bridge) {
    const path = await callShell('save_export', { filename, data }, bridge);
    return path !== null;
  }
  const blob = new Blob([base64Bytes(data)], { type: mime });
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = filename;
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
  window.setTimeout(() => URL.revokeObjectURL(url), 2000);
  return true;
}
