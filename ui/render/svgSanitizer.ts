// Drawn SVG is inserted into the page as HTML, and it may come from the
// library, the host's cache or an outside program: it is cleaned on its way
// out, every time. Loaded with the first diagram, not at start-up.
import DOMPurify, { type Config } from 'dompurify';

const DRAWING: Config = {
  USE_PROFILES: { svg: true, svgFilters: true, html: true },
  // The library writes HTML labels inside foreignObject; they are kept, and
  // cleaned like any other HTML.
  ADD_TAGS: ['foreignObject'],
  HTML_INTEGRATION_POINTS: { 'annotation-xml': true, foreignobject: true },
};

// An instance of our own: the library shares the default one and adds its own
// hooks to it while it cleans its labels.
const purifier = DOMPurify(window);

/**
 * SVG markup without scripts, event-handler attributes or script links,
 * keeping its style elements and HTML labels. Parsed as the page will parse
 * it, as HTML.
 */
export function cleanSvg(svg: string): string {
  return purifier.sanitize(svg, { ...DRAWING, RETURN_TRUSTED_TYPE: false }) as string;
}
