import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { fileURLToPath } from 'node:url';

// The Markdown reader decodes character references through a package whose
// browser build asks the DOM; a worker has none, so workers get its plain build.
const domFreeReferenceDecoder = {
  name: 'dom-free-reference-decoder',
  enforce: 'pre' as const,
  resolveId(source: string) {
    if (source !== 'decode-named-character-reference') return null;
    return fileURLToPath(new URL('./node_modules/decode-named-character-reference/index.js', import.meta.url));
  },
};

// The page is served from the app's own scheme, so every asset path is
// relative to index.html.
export default defineConfig({
  base: './',
  plugins: [svelte()],
  // Component tests mount into a DOM, so Svelte must resolve to its browser build.
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
  worker: {
    format: 'es',
    plugins: () => [domFreeReferenceDecoder],
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    chunkSizeWarningLimit: 8000,
  },
  test: {
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
    environment: 'node',
    testTimeout: 60000,
  },
});
