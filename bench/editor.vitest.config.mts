// Runs the editor benchmark in the page project's test runner (with its
// compiler plugins), under a DOM implementation. Used by bench/editor.sh; not
// part of the test suites.
import page from '../ui/vite.config';

export default {
  ...page,
  test: {
    dir: '../bench',
    include: ['editor-push.bench.ts'],
    environment: 'jsdom',
    globals: true,
    testTimeout: 1800000,
  },
};
