const OPENING = /^ {0,3}(`{3,}|~{3,}|\${2,})/;

/**
 * Whether a fenced code or math block's text runs to the end of the file
 * without its closing fence. Written before another block, such a text would
 * swallow that block.
 */
export function isOpenFence(text: string): boolean {
  const opening = OPENING.exec(text);
  if (!opening) return false;
  const fence = opening[1];
  const lines = text.split(/\r\n|\r|\n/);
  if (lines.length < 2) return true;
  const closing = /^ {0,3}(`+|~+|\$+)[ \t]*$/.exec(lines[lines.length - 1]);
  return !closing || closing[1][0] !== fence[0] || closing[1].length < fence.length;
}
