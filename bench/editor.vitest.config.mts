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
    testTimeout: 600000,
    // Lets the benchmark collect garbage before each timed step, so a pause
    // left over from building the document is not charged to the step.
    pool: 'forks',
    execArgv: ['--expose-gc'],
  },
};
