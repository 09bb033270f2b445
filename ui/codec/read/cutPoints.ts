/**
 * Finding places where a Markdown text can be split into pieces that parse
 * exactly as they do inside the whole text.
 *
 * A cut goes at the start of a line that follows a blank line and that cannot
 * belong to anything opened before it: not indented (no list item or indented
 * code continues), not a list marker (no list continues), not `>` or `|`, not
 * `---` (a piece would read it as front matter), not a byte order mark (only
 * the text's first one is skipped). The blank line has closed paragraphs,
 * tables, block quotes and HTML blocks that end at a blank line. What can stay
 * open across a blank line at the top level is a fenced code block, a math
 * block, an HTML block that ends at a closing marker, and front matter; the
 * scanner tracks those so that it does not propose cuts inside them. It may be
 * fooled by containers (a fence opened inside a list item), so every cut is
 * checked again against the parsed piece (see `chunkedParse`).
 */

interface OpenLeaf {
  /** Whether `line` closes the leaf. */
  closes(line: string): boolean;
}

/** Line starts, in increasing order, at which to cut; consecutive cuts at least `minPieceLength` apart. */
export function findCutPoints(text: string, minPieceLength: number): number[] {
  const cuts: number[] = [];
  let open: OpenLeaf | null = null;
  let previousBlank = false;
  let lastCut = 0;
  let lineStart = 0;
  let first = true;
  while (lineStart < text.length) {
    const newline = text.indexOf('\n', lineStart);
    const lineEnd = newline < 0 ? text.length : newline;
    const line = text.slice(lineStart, lineEnd);
    if (first) {
      first = false;
      open = frontMatterOpening(line);
    } else if (open) {
      if (open.closes(line)) open = null;
    } else {
      if (previousBlank && lineStart - lastCut >= minPieceLength && canStartPiece(line)) {
        cuts.push(lineStart);
        lastCut = lineStart;
      }
      open = leafOpening(line);
    }
    previousBlank = isBlank(line);
    if (newline < 0) break;
    lineStart = newline + 1;
  }
  return cuts;
}

/** Whether a line is blank as Markdown sees it (spaces and tabs only, before a CR of a CR LF). */
export function isBlank(line: string): boolean {
  for (let i = 0; i < line.length; i++) {
    const code = line.charCodeAt(i);
    if (code === 0x20 || code === 0x09) continue;
    if (code === 0x0d && i === line.length - 1) continue;
    return false;
  }
  return true;
}

const LIST_MARKER = /^(?:[-+*]|\d{1,9}[.)])(?:[ \t\r]|$)/;

function canStartPiece(line: string): boolean {
  if (isBlank(line)) return false;
  const first = line.charCodeAt(0);
  switch (first) {
    case 0x20: // space
    case 0x09: // tab
    case 0x3e: // >
    case 0x7c: // |
    case 0x2d: // -
    case 0x2b: // +
    case 0x2a: // *
    case 0x3d: // =
    case 0xfeff: // byte order mark
      return false;
  }
  return !LIST_MARKER.test(line);
}

function frontMatterOpening(line: string): OpenLeaf | null {
  if (!/^---[ \t]*\r?$/.test(line)) return leafOpening(line);
  // Conservative: anything that might close the front matter ends it.
  return { closes: (candidate) => candidate.startsWith('---') || candidate.startsWith('...') };
}

const FENCE = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const MATH_FENCE = /^ {0,3}(\${2,})(.*)$/;
const HTML_RAW = /^ {0,3}<(script|pre|style|textarea)(?:[ \t>]|\r?$)/i;
const HTML_RAW_END = /<\/(?:script|pre|style|textarea)>/i;

/** The leaf block a top-level line opens that may run on past blank lines, or null. */
function leafOpening(line: string): OpenLeaf | null {
  // `.` stops at a carriage return, so a CR LF line is matched without it.
  const bare = line.endsWith('\r') ? line.slice(0, -1) : line;
  const fence = FENCE.exec(bare);
  if (fence) {
    const marker = fence[1];
    if (marker[0] === '`' && fence[2].includes('`')) return null;
    return fenceCloser(marker[0], marker.length);
  }
  const math = MATH_FENCE.exec(bare);
  if (math) {
    if (math[2].includes('$')) return null;
    return fenceCloser('$', math[1].length);
  }
  const trimmed = line.replace(/^ {0,3}/, '');
  if (trimmed.charCodeAt(0) !== 0x3c /* < */) return null;
  if (HTML_RAW.test(line)) return endMarkerCloser(HTML_RAW_END, trimmed);
  if (trimmed.startsWith('<!--')) return endMarkerCloser('-->', trimmed.slice(2));
  if (trimmed.startsWith('<?')) return endMarkerCloser('?>', trimmed.slice(2));
  if (trimmed.startsWith('<![CDATA[')) return endMarkerCloser(']]>', trimmed.slice(9));
  if (/^<![A-Za-z]/.test(trimmed)) return endMarkerCloser('>', trimmed.slice(2));
  return null;
}

function fenceCloser(char: string, length: number): OpenLeaf {
  return {
    closes(line) {
      let i = 0;
      while (i < 3 && line[i] === ' ') i++;
      let run = 0;
      while (line[i + run] === char) run++;
      return run >= length && isBlank(line.slice(i + run));
    },
  };
}

function endMarkerCloser(marker: string | RegExp, restOfFirstLine: string): OpenLeaf | null {
  const found = (text: string) => (typeof marker === 'string' ? text.includes(marker) : marker.test(text));
  if (found(restOfFirstLine)) return null;
  return { closes: found };
}

/** The index just past the content of a text's last non-blank line (before its line ending); 0 when all is blank. */
export function lastContentLineEnd(text: string): number {
  let lineEnd = text.length;
  while (lineEnd > 0) {
    const newline = text.lastIndexOf('\n', lineEnd - 1);
    if (!isBlank(text.slice(newline + 1, lineEnd))) return lineEnd;
    if (newline < 0) return 0;
    lineEnd = newline;
  }
  return 0;
}
