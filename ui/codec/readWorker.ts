/**
 * The worker that reads Markdown into the block document away from the page's
 * thread. The result goes back as JSON text: in this engine that is several
 * times cheaper than handing the object tree over.
 */
import { markdownToDocument } from './read/markdownToDocument';

interface ReadRequest {
  id: number;
  text: string;
}

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ReadRequest>) => void) | null;
  postMessage(message: unknown): void;
};

scope.onmessage = (event) => {
  const { id, text } = event.data;
  scope.postMessage({ id, json: JSON.stringify(markdownToDocument(text)) });
};
