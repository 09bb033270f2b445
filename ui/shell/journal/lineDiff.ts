// A line difference between two texts, for showing what a restore would
// change. Common lines at both ends are matched first; the middle is matched
// by longest common subsequence while it is small enough, and shown as one
// removed block and one added block when it is not.

export interface DiffLine {
  kind: 'same' | 'removed' | 'added';
  text: string;
}

/** Above this many cells (middle lines × middle lines) the middle is not aligned. */
export const MAX_ALIGNED_CELLS = 4_000_000;

function splitLines(text: string): string[] {
  if (text === '') return [];
  const lines = text.split(/\r\n|\n|\r/);
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

function alignMiddle(before: string[], after: string[]): DiffLine[] {
  const n = before.length;
  const m = after.length;
  if (n * m > MAX_ALIGNED_CELLS)
    return [
      ...before.map((text): DiffLine => ({ kind: 'removed', text })),
      ...after.map((text): DiffLine => ({ kind: 'added', text })),
    ];
  // lengths[i][j]: the longest common subsequence of before[i..] and after[j..].
  const lengths = Array.from({ length: n + 1 }, () => new Uint32Array(m + 1));
  for (let i = n - 1; i >= 0; i--)
    for (let j = m - 1; j >= 0; j--)
      lengths[i][j] = before[i] === after[j] ? lengths[i + 1][j + 1] + 1 : Math.max(lengths[i + 1][j], lengths[i][j + 1]);
  const lines: DiffLine[] = [];
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (before[i] === after[j]) {
      lines.push({ kind: 'same', text: before[i] });
      i++;
      j++;
    } else if (lengths[i + 1][j] >= lengths[i][j + 1]) lines.push({ kind: 'removed', text: before[i++] });
    else lines.push({ kind: 'added', text: after[j++] });
  }
  while (i < n) lines.push({ kind: 'removed', text: before[i++] });
  while (j < m) lines.push({ kind: 'added', text: after[j++] });
  return lines;
}

/** The lines of `before` and `after`, each marked same, removed or added, in order. */
export function lineDiff(before: string, after: string): DiffLine[] {
  const a = splitLines(before);
  const b = splitLines(after);
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  let endA = a.length;
  let endB = b.length;
  while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
    endA--;
    endB--;
  }
  const same = (text: string): DiffLine => ({ kind: 'same', text });
  return [...a.slice(0, start).map(same), ...alignMiddle(a.slice(start, endA), b.slice(start, endB)), ...a.slice(endA).map(same)];
}

/** Only the changed lines and `context` unchanged lines around each change; a gap becomes one "…" line. */
export function changedHunks(lines: DiffLine[], context = 2): DiffLine[] {
  const keep = new Uint8Array(lines.length);
  lines.forEach((line, index) => {
    if (line.kind === 'same') return;
    for (let k = Math.max(0, index - context); k <= Math.min(lines.length - 1, index + context); k++) keep[k] = 1;
  });
  const out: DiffLine[] = [];
  let skipped = false;
  lines.forEach((line, index) => {
    if (keep[index]) {
      if (skipped && out.length > 0) out.push({ kind: 'same', text: '…' });
      skipped = false;
      out.push(line);
    } else skipped = true;
  });
  return out;
}
