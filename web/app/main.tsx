// First: takes the boot address and draws the boot screen before the rest of the script is evaluated.
import { bootAddress } from './firstPaint';
// Then: the log and the start's GET /me, before the screens' code.
import { desktop, firstAnswer, firstCheck } from './start';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../styles/main.css';
import { App } from './App';

const answered = await firstAnswer();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App boot={bootAddress} desktop={desktop} firstCheck={firstCheck} firstAnswer={answered} />
  </StrictMode>,
);
