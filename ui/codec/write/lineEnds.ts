/** Splits a text into its body and the run of line endings it ends with. */
export function splitTrailingLineEnds(text: string): { body: string; lineEnds: string } {
  let end = text.length;
  while (end > 0) {
    const code = text.charCodeAt(end - 1);
    if (code !== 10 && code !== 13) break;
    end--;
  }
  return { body: text.slice(0, end), lineEnds: text.slice(end) };
}

export function withoutTrailingLineEnds(text: string): string {
  return splitTrailingLineEnds(text).body;
}
