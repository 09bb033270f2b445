// Runs the reformatting benchmark in the page project's test runner. Used by
// bench/reformat.sh; not part of the test suites.
import page from '../ui/vite.config';

export default {
  ...page,
  test: {
    dir: '../bench',
    include: ['reformat.bench.ts'],
    environment: 'node',
    testTimeout: 1_800_000,
  },
};
