// Pictures keep their `src` as the document wrote it: a path beside the page
// loads from the reader's disk. A network path (//server/share, \\server\share
// or file://server/…) would make opening the page reach out to that server,
// and on some systems hand it the reader's credentials; such a picture keeps
// its address as inert text instead.

function isNetworkPath(src: string): boolean {
  const slashed = src.trim().replace(/\\/g, '/');
  return /^\/\//.test(slashed) || /^file:\/\/(?!\/|localhost\/)/i.test(slashed);
}

/** Moves the `src` of every picture under `root` that names a network path into `data-src`. */
export function exportPictures(root: ParentNode): void {
  for (const picture of root.querySelectorAll('img[src]')) {
    const src = picture.getAttribute('src') ?? '';
    if (!isNetworkPath(src)) continue;
    picture.removeAttribute('src');
    picture.setAttribute('data-src', src);
  }
}
