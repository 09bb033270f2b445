// The colouring worker: tokenising a long block takes tens of milliseconds,
// which would hold up typing if it ran in the page.
import { colourCode } from './codeHighlighter';
import type { CodeColourReply, CodeColourRequest } from './codeColourMessages';

self.onmessage = async (event: MessageEvent<CodeColourRequest>) => {
  const { id, theme, language, code } = event.data;
  let reply: CodeColourReply;
  try {
    reply = { id, ranges: await colourCode(theme, language, code) };
  } catch (failure) {
    reply = { id, error: failure instanceof Error ? failure.message : String(failure) };
  }
  (self as unknown as Worker).postMessage(reply);
};
