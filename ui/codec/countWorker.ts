/**
 * The worker that counts documents away from the page's thread. It keeps the
 * counts of the previous text's pieces, so a count after an edit parses only
 * the pieces that changed.
 */
import { documentStats } from './read/documentStats';

interface CountRequest {
  id: number;
  text: string;
}

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<CountRequest>) => void) | null;
  postMessage(message: unknown): void;
};

scope.onmessage = (event) => {
  const { id, text } = event.data;
  scope.postMessage({ id, stats: documentStats(text) });
};
