// Element ids inside drawn SVG. Several drawings on one page (or one cached
// drawing shown twice) would otherwise share ids and take each other's
// styles and markers, so every drawing handed out gets ids of its own.

let renderCount = 0;

/** A page-wide fresh id for one drawing: "qvm-mermaid-{n}-{time in base 36}". */
export function nextRenderId(): string {
  renderCount += 1;
  return `qvm-mermaid-${renderCount}-${Date.now().toString(36)}`;
}

const ID_ATTRIBUTE = /(\sid\s*=\s*)(["'])(.*?)\2/g;
const STYLE_ELEMENT = /(<style\b[^>]*>)([\s\S]*?)(<\/style\s*>)/gi;

function escapePattern(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/**
 * Renames every id of `svg` under `prefix`: the first id becomes the prefix
 * itself, every other id "{prefix}-{id}". Id attributes, id selectors inside
 * style elements, url(#…) references, href and xlink:href fragments and
 * aria-labelledby/aria-describedby values follow. Text substitution only;
 * SVG without ids comes back unchanged.
 */
export function uniquifySvgIds(svg: string, prefix: string): string {
  const renamed = new Map<string, string>();
  for (const match of svg.matchAll(ID_ATTRIBUTE)) {
    const id = match[3];
    if (id !== '' && !renamed.has(id)) renamed.set(id, renamed.size === 0 ? prefix : `${prefix}-${id}`);
  }
  if (renamed.size === 0) return svg;

  // One pass per kind of reference, looking each match up in the map: renaming
  // id by id would rename again an id whose new name is another's old one.
  const rename = (id: string) => renamed.get(id) ?? id;
  // Longest first, so an id that begins another id never takes its match.
  const ids = [...renamed.keys()].sort((a, b) => b.length - a.length).map(escapePattern).join('|');
  const selector = new RegExp(`#(${ids})(?![\\p{L}\\p{N}_-])`, 'gu');
  const url = new RegExp(`(url\\(\\s*["']?)#(${ids})(?=[)\\s"'])`, 'g');
  const href = new RegExp(`(\\s(?:xlink:)?href\\s*=\\s*)(["'])#(${ids})\\2`, 'g');
  const aria = new RegExp(`(\\saria-(?:labelledby|describedby)\\s*=\\s*)(["'])(${ids})\\2`, 'g');

  return svg
    .replace(ID_ATTRIBUTE, (_all, head: string, quote: string, id: string) => `${head}${quote}${rename(id)}${quote}`)
    .replace(STYLE_ELEMENT, (_all, open: string, css: string, close: string) =>
      `${open}${css.replace(selector, (_match, id: string) => `#${rename(id)}`)}${close}`,
    )
    .replace(url, (_all, head: string, id: string) => `${head}#${rename(id)}`)
    .replace(href, (_all, head: string, quote: string, id: string) => `${head}${quote}#${rename(id)}${quote}`)
    .replace(aria, (_all, head: string, quote: string, id: string) => `${head}${quote}${rename(id)}${quote}`);
}
