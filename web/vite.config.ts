import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

export default defineConfig({
  root: __dirname,
  base: '/',
  plugins: [react()],
  define: {
    __MIREL_API_ORIGIN__: JSON.stringify(process.env.MIREL_API_ORIGIN ?? 'http://127.0.0.1:8787'),
    __MIREL_WEB_ORIGIN__: JSON.stringify(process.env.MIREL_WEB_ORIGIN ?? 'https://mirel.app'),
  },
  build: {
    assetsInlineLimit: 0,
    modulePreload: false,
    rollupOptions: { output: { entryFileNames: 'assets/main-[hash].js', assetFileNames: 'assets/[name]-[hash][extname]' } },
  },
});
