// The Mermaid library: loaded on demand, in a chunk of its own, when the
// first diagram is drawn in the page.
export { default as mermaid } from 'mermaid';
