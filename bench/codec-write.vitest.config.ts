// Runs the codec writer benchmark in the page project's test runner. Used by
// bench/codec-write.sh; not part of the test suites.
import page from '../ui/vite.config';

export default {
  ...page,
  test: {
    dir: '../bench',
    include: ['codec-write.bench.ts'],
    environment: 'node',
    testTimeout: 1_800_000,
  },
};
