// Runs the outline benchmark in the page project's test runner, under a DOM
// implementation. Used by bench/outline.sh; not part of the test suites.
import page from '../ui/vite.config';

export default {
  ...page,
  test: {
    dir: '../bench',
    include: ['outline.bench.ts'],
    environment: 'jsdom',
    globals: true,
    testTimeout: 600000,
  },
};
