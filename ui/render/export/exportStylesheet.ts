// The stylesheet of an exported page: fixed text, the same for every export.
// It names only fonts the reader may have installed and loads nothing, so the
// page looks the same offline and prints without fetching anything.

const LIGHT = `  --bg: #ffffff;
  --text: #1c1c1f;
  --muted: #6b6b74;
  --border: #dcdce0;
  --surface: #f6f6f7;
  --surface-2: #ececee;
  --accent: #4f46e5;
  --accent-soft: #eef2ff;
  --quote-bg: #f8f8fa;
  --code-bg: #f4f4f6;
  --mark-bg: #fde68a;`;

const DARK = `  --bg: #16171a;
  --text: #e7e7ea;
  --muted: #9a9aa3;
  --border: #34373e;
  --surface: #1e2024;
  --surface-2: #282a30;
  --accent: #818cf8;
  --accent-soft: #2b2f4a;
  --quote-bg: #1c1e22;
  --code-bg: #22242a;
  --mark-bg: #6b5a12;`;

const BODY_FONT = `"Inter", "Segoe UI", "Microsoft YaHei", -apple-system, BlinkMacSystemFont, "Helvetica Neue", sans-serif`;
const CODE_FONT = `"JetBrains Mono", "Cascadia Code", Consolas, "Courier New", monospace`;
const RAW_FONT = `"JetBrains Mono", "Cascadia Code", Consolas, monospace`;

const STYLESHEET = `:root {
  color-scheme: light dark;
${LIGHT}
}
:root[data-theme="dark"] {
${DARK}
}
* { box-sizing: border-box; }
body {
  margin: 0;
  padding: 2.5rem 2rem 4rem;
  background: var(--bg);
  color: var(--text);
  font-family: ${BODY_FONT};
  font-size: 15px;
  line-height: 1.75;
  -webkit-font-smoothing: antialiased;
  -moz-osx-font-smoothing: grayscale;
}
.qv-export { max-width: 860px; margin: 0 auto; }
.qv-export > :first-child { margin-top: 0; }
h1, h2, h3, h4, h5, h6 { line-height: 1.3; font-weight: 600; margin: 1.6em 0 0.6em; }
h1 { font-size: 1.9em; }
h2 { font-size: 1.5em; }
h3 { font-size: 1.25em; }
h4 { font-size: 1.1em; }
h5, h6 { font-size: 1em; color: var(--muted); }
p { margin: 0.9em 0; }
a { color: var(--accent); text-decoration: none; }
a:hover { text-decoration: underline; }
strong { font-weight: 650; }
code {
  font-family: ${CODE_FONT};
  font-size: 0.88em;
  background: var(--code-bg);
  border: 1px solid var(--border);
  border-radius: 4px;
  padding: 0.12em 0.34em;
}
pre {
  margin: 1.2em 0;
  padding: 0.9rem 1rem;
  background: var(--code-bg);
  border: 1px solid var(--border);
  border-radius: 8px;
  overflow-x: auto;
  line-height: 1.6;
}
pre code { background: none; border: 0; padding: 0; font-size: 0.85em; }
blockquote {
  margin: 1.2em 0;
  padding: 0.5rem 1rem;
  border-left: 3px solid var(--accent);
  background: var(--quote-bg);
  color: var(--muted);
}
blockquote > :first-child { margin-top: 0; }
blockquote > :last-child { margin-bottom: 0; }
ul, ol { margin: 0.9em 0; padding-left: 1.6em; }
li { margin: 0.25em 0; }
li > p { margin: 0.25em 0; }
ul[data-type="taskList"] { list-style: none; padding-left: 0.2em; }
ul[data-type="taskList"] > li { display: flex; align-items: flex-start; gap: 0.5rem; }
ul[data-type="taskList"] > li > label { display: flex; align-items: center; justify-content: center; padding-top: 0.35em; }
ul[data-type="taskList"] > li > div { flex: 1 1 auto; min-width: 0; }
ul[data-type="taskList"] input[type="checkbox"] { width: 1em; height: 1em; margin: 0; }
table { margin: 1.3em 0; border-collapse: collapse; width: 100%; font-size: 0.95em; }
th, td { border: 1px solid var(--border); padding: 0.45rem 0.7rem; vertical-align: top; }
th p, td p { margin: 0; }
th { background: var(--surface-2); font-weight: 600; text-align: left; }
hr { margin: 2em 0; border: 0; border-top: 1px solid var(--border); }
mark { background: var(--mark-bg); color: inherit; padding: 0 0.15em; border-radius: 2px; }
img { max-width: 100%; height: auto; border-radius: 6px; }
.qv-mermaid { margin: 1.5em 0; text-align: center; }
.qv-mermaid svg { max-width: 100%; height: auto; }
.qv-mermaid-fallback pre { border-color: var(--accent); }
/* Scrolling sideways only: a tall formula would otherwise get a vertical scroll bar, printed too. */
.qv-math-block { margin: 1.3em 0; padding: 0.2em 0; text-align: center; overflow-x: auto; overflow-y: hidden; }
.katex-display { margin: 0; }
.qv-raw-block {
  margin: 1.2em 0;
  padding: 0.8rem 1rem;
  background: var(--surface);
  border: 1px solid var(--border);
  border-radius: 8px;
  color: var(--muted);
  font-family: ${RAW_FONT};
  font-size: 0.85em;
  white-space: pre-wrap;
  word-break: break-all;
}
@page { margin: 16mm; }
@media print {
  body { padding: 0; background: #ffffff; color: #000000; font-size: 12pt; }
  .qv-export { max-width: none; }
  a { color: inherit; text-decoration: none; }
  pre, blockquote, table, .qv-mermaid, figure { break-inside: avoid; page-break-inside: avoid; }
}`;

/** The stylesheet text of an exported page. */
export function exportStylesheet(): string {
  return STYLESHEET;
}
