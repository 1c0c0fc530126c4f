import { createRoot } from 'react-dom/client';
import '../styles/main.css';

createRoot(document.getElementById('root')!).render(<p>Mirel</p>);
