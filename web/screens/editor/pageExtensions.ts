import type { AnyExtension } from '@tiptap/core';
import History from '@tiptap/extension-history';
import Gapcursor from '@tiptap/extension-gapcursor';
import { documentExtensions } from '@/editor/extensions';
import { figureImage } from '@/editor/figureView';
import { mirelImageLoader } from '@/editor/imageLoader';
import { mirelImageUploads } from '@/editor/imageUploads';
import { placeholder } from '@/editor/placeholder';
import { mirelShortcuts } from '@/editor/shortcuts';
import { mirelTrailingNode } from '@/editor/trailingNode';
import { collab } from '@/editor/collab';
import { noPaste } from '@/editor/noPaste';
import type { IntegrityFlag } from '@/editor/noPaste';
import { provenance, trackerOf } from '@/editor/provenance';
import { typingLatency } from '@/editor/latency/typingLatency';
import { mirelLint } from '@/editor/lint';
import { tabKeys } from './tabKeys';
import type { KeyEvent } from '@/contract';

export interface PageExtensionOptions {
  docId: string;
  version: number;
  clientID: string;
  onPasteBlocked: (flag: IntegrityFlag) => void;
  onKeyStream: (events: KeyEvent[]) => void;
  onComment: () => void;
  // the document whose text the checker reads; the checker runs on the desktop only
  checkDocId?: string;
}

// The live editor: the document model, then the page's own behaviour, in the
// order their key bindings and plug-ins must see input. The image keeps its
// place in the model's list, drawn by the figure view.
export function pageExtensions(o: PageExtensionOptions): AnyExtension[] {
  return [
    ...documentExtensions.map((e) => (e.name === 'image' ? figureImage(o.docId) : e)),
    History.configure({ depth: 100, newGroupDelay: 500 }),
    placeholder.configure({ placeholder: 'Start writing…' }),
    collab.configure({ version: o.version, clientID: o.clientID }),
    noPaste.configure({ docId: o.docId, onBlocked: o.onPasteBlocked }),
    provenance.configure({ onKeyStream: o.onKeyStream }),
    mirelShortcuts.configure({ onComment: o.onComment }),
    tabKeys,
    // typed characters at the caret go straight into the document, recorded as the browser's own input would be
    typingLatency.configure({ onInput: (editor, inputType) => trackerOf(editor)?.input(inputType) }),
    // checker (desktop only)
    ...(o.checkDocId ? [mirelLint.configure({ docId: o.checkDocId })] : []),
    // image loader and figure view
    mirelImageLoader.configure({ docId: o.docId }),
    mirelImageUploads,
    Gapcursor,
    mirelTrailingNode,
  ];
}
