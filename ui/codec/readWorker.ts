/**
 * The worker that reads Markdown into the block document away from the page's
 * thread. It tells the page which piece it is parsing, so that a piece the
 * parser takes too long on can be named and kept as source in the next try.
 * The result goes back as JSON text: in this engine that is several times
 * cheaper than handing the object tree over.
 */
import { markdownToDocument } from './read/markdownToDocument';

interface ReadRequest {
  id: number;
  text: string;
  keepAsSource: string[];
}

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ReadRequest>) => void) | null;
  postMessage(message: unknown): void;
};

scope.onmessage = (event) => {
  const { id, text, keepAsSource } = event.data;
  const result = markdownToDocument(text, {
    keepAsSource: new Set(keepAsSource),
    onPiece: (start, end) => scope.postMessage({ id, piece: [start, end] }),
    onPiecesRead: () => scope.postMessage({ id, piecesRead: true }),
  });
  scope.postMessage({ id, json: JSON.stringify(result) });
};
