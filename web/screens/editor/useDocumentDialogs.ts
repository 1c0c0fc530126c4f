import { useState } from 'react';

// The header's panel and dialogs: the brief beside the text, the writing
// analysis, sharing, the bin and the dictionary.
export function useDocumentDialogs() {
  const [briefShown, setBriefShown] = useState(false);
  const [analysisOpen, setAnalysisOpen] = useState(false);
  const [shareOpen, setShareOpen] = useState(false);
  const [binOpen, setBinOpen] = useState(false);
  const [dictionaryOpen, setDictionaryOpen] = useState(false);
  return {
    briefShown,
    toggleBrief: () => setBriefShown((v) => !v),
    hideBrief: () => setBriefShown(false),
    analysisOpen,
    setAnalysisOpen,
    shareOpen,
    setShareOpen,
    binOpen,
    setBinOpen,
    dictionaryOpen,
    setDictionaryOpen,
  };
}
