import { afterEach, describe, expect, it, vi } from 'vitest';
import { base64Bytes, saveExportFile } from './saveExport';

afterEach(() => {
  delete window.__MIREL__;
  vi.useRealTimers();
});

const file = { filename: 'Report.docx', mime: 'application/x-test', data: btoa('PK\u0003\u0004bytes') };

describe('saving an export', () => {
  it.each([
    ['/home/me/Report.docx', true],
    [null, false],
  ])('on the desktop the shell saves it; an answer of %j means saved: %s', async (answer, saved) => {
    const invoke = vi.fn(async () => answer);
    window.__MIREL__ = { core: { invoke }, event: { listen: async () => () => {} } };
    expect(await saveExportFile(file)).toBe(saved);
    expect(invoke).toHaveBeenCalledWith('save_export', { filename: 'Report.docx', data: file.data });
  });

  it('a failing shell command is passed on', async () => {
    window.__MIREL__ = { core: { invoke: async () => Promise.reject(new Error('disk full')) }, event: { listen: async () => () => {} } };
    await expect(saveExportFile(file)).rejects.toThrow('disk full');
  });

  it('in a browser, a download link with the name and bytes, released afterwards', async () => {
    vi.useFakeTimers();
    let blob: Blob | undefined;
    const create = vi.fn((b: Blob) => ((blob = b), 'blob:x'));
    const revoke = vi.fn();
    Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke });
    const clicked: string[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });
    expect(await saveExportFile(file)).toBe(true);
    expect(clicked).toEqual(['Report.docx']);
    expect(blob?.type).toBe('application/x-test');
    expect(blob?.size).toBe(9);
    expect(Array.from(base64Bytes(file.data).slice(0, 4))).toEqual([0x50, 0x4b, 3, 4]);
    expect(document.querySelector('a[download]')).toBeNull();
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(2000);
    expect(revoke).toHaveBeenCalledWith('blob:x');
    click.mockRestore();
  });
});
