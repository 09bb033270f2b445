/**
 * Runs a find expression over a document's text once, away from the page:
 * an expression that backtracks without end holds only this worker, which
 * the page then stops.
 */
import type { ExpressionTrialRequest } from './expressionTrial';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ExpressionTrialRequest>) => void) | null;
  postMessage(message: { id: number }): void;
};

// The page searches block by block, and this engine gives up one search
// after a bounded time, answering "no match": one search over the whole
// text would stop there, while the page would pay that bound for every
// block. So the text is searched in blank-line-separated pieces, as the
// blocks are.
scope.onmessage = (event) => {
  const { id, source, flags, text } = event.data;
  const expression = new RegExp(source, flags);
  for (const piece of text.split(/\n[ \t]*\n/)) {
    expression.lastIndex = 0;
    for (let match = expression.exec(piece); match !== null; match = expression.exec(piece)) {
      if (match[0] === '') expression.lastIndex += 1;
    }
  }
  scope.postMessage({ id });
};
