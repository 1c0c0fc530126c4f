// First: draws the boot screen before the rest of the script is evaluated.
import './firstPaint';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../styles/main.css';
import { App } from './App';
import { takeBootAddress } from './boot';
import { isDesktop } from '@/services/bridge';
import { startWebLog } from '@/services/log';

const desktop = isDesktop();
const boot = takeBootAddress();
startWebLog();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App boot={boot} desktop={desktop} />
  </StrictMode>,
);
