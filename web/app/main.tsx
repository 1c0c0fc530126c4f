// First: takes the boot address and draws the boot screen before the rest of the script is evaluated.
import { bootAddress } from './firstPaint';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../styles/main.css';
import { App, askWhoIsSignedIn } from './App';
import { isDesktop } from '@/services/bridge';
import { startWebLog } from '@/services/log';

const desktop = isDesktop();
startWebLog();
const firstCheck = askWhoIsSignedIn(desktop);

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App boot={bootAddress} desktop={desktop} firstCheck={firstCheck} />
  </StrictMode>,
);
