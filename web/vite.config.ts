/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from 'tailwindcss';
import autoprefixer from 'autoprefixer';
import zlib from 'node:zlib';
import tailwindConfig from './tailwind.config';
import { asciiScript } from './bundle/asciiScript';

const here = import.meta.dirname;

// Prints the script's and stylesheet's sizes, raw and Brotli-compressed, once the bundle is written.
function sizeReport(): Plugin {
  return {
    name: 'mirel-size-report',
    apply: 'build',
    writeBundle(_options, bundle) {
      const rows: string[] = [];
      for (const item of Object.values(bundle)) {
        if (!/\.(js|css)$/.test(item.fileName)) continue;
        const raw = Buffer.from(item.type === 'chunk' ? item.code : item.source);
        const packed = zlib.brotliCompressSync(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } });
        rows.push(`${item.fileName} ${raw.length} bytes, ${packed.length} brotli`);
      }
      console.log(`front-end sizes: ${rows.sort().join('; ')}`);
    },
  };
}

export default defineConfig({
  root: here,
  base: '/',
  plugins: [react(), asciiScript(), sizeReport()],
  resolve: { alias: { '@': here } },
  define: {
    __MIREL_API_ORIGIN__: JSON.stringify(process.env.MIREL_API_ORIGIN ?? 'http://127.0.0.1:8787'),
    __MIREL_WEB_ORIGIN__: JSON.stringify(process.env.MIREL_WEB_ORIGIN ?? 'https://mirel.app'),
    __MIREL_TEST_HOOKS__: JSON.stringify(process.env.MIREL_TEST_HOOKS === '1'),
  },
  // an all-ASCII script is read faster (bundle/asciiScript.ts)
  esbuild: { charset: 'ascii' },
  css: { postcss: { plugins: [tailwindcss(tailwindConfig), autoprefixer()] } },
  build: {
    assetsInlineLimit: 0,
    modulePreload: false,
    cssCodeSplit: false,
    reportCompressedSize: false,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: 'assets/main-[hash].js',
        assetFileNames: (asset) =>
          (asset.names ?? []).some((n) => n.endsWith('.css')) ? 'assets/main-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    root: here,
    environment: 'jsdom',
    setupFiles: ['./testing/jsdom.ts'],
    globals: true,
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['**/node_modules/**'],
    restoreMocks: true,
  },
});
