// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { composeExportHtml, type ComposeServices } from './composeExportHtml';
import { exportStylesheet } from './exportStylesheet';
import type { ExportOptions } from './exportTypes';
import { markdownFromSourceText } from './sourceScript';

const OPTIONS: ExportOptions = { title: 'Notes', theme: 'light', sourceMarkdown: '' };

/** Draws every diagram as a small SVG with ids, remembering the themes asked for. */
function fakeDiagrams(fail: (code: string) => boolean = () => false) {
  const themes: string[] = [];
  const services: ComposeServices = {
    diagrams: {
      async renderDiagram(code, theme) {
        themes.push(theme);
        if (fail(code)) throw new Error('Parse error on line 1');
        return {
          svg: `<svg id="d"><style>#d .node{fill:red}</style><defs><marker id="arrow"></marker></defs><path marker-end="url(#arrow)"></path><text>${code}</text></svg>`,
        };
      },
    },
  };
  return { services, themes };
}

function compose(body: string, options: Partial<ExportOptions> = {}, services = fakeDiagrams().services) {
  return composeExportHtml(body, { ...OPTIONS, ...options }, services);
}

/** The body between the article's tags. */
function articleOf(page: string): string {
  const start = page.indexOf('<article class="qv-export">\n') + '<article class="qv-export">\n'.length;
  return page.slice(start, page.indexOf('\n</article>'));
}

function parse(page: string): Document {
  return new DOMParser().parseFromString(page, 'text/html');
}

const DIAGRAM = (code: string, extra = '') =>
  `<div data-type="mermaid" class="qv-mermaid-block" data-code="${code}"${extra}><pre class="qv-diagram-source">${code}</pre></div>`;

describe('composeExportHtml', () => {
  it('wraps the page in the fixed head and leaves a body without diagrams or formulas as it was', async () => {
    const body =
      '<h1>Title</h1><p>Some <strong>bold</strong> &amp; <a href="https://example.org">link</a></p>' +
      '<pre><code class="language-js">let a = 1 &lt; 2;</code></pre><div data-type="rawBlock" data-mdast-type="html" class="qv-raw-block">&lt;b&gt;raw&lt;/b&gt;</div>' +
      '<table><tbody><tr><th><p>A</p></th></tr><tr><td><p>1</p></td></tr></tbody></table><p><img src="assets/a.png" alt="a"></p>';
    const page = await compose(body);
    const lines = page.split('\n');
    expect(lines.slice(0, 9)).toEqual([
      '<!doctype html>',
      '<html lang="zh-CN" data-theme="light">',
      '<head>',
      '<meta charset="utf-8">',
      `<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src data: file:; font-src data:; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-src 'none'; object-src 'none'">`,
      '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
      '<meta name="generator" content="Quirevale / 砚舟">',
      '<title>Notes</title>',
      '<style>',
    ]);
    expect(page).toContain(`<style>\n${exportStylesheet()}\n</style>\n</head>\n<body>\n<article class="qv-export">\n`);
    expect(articleOf(page)).toBe(body);
    expect(page.endsWith('\n</article>\n</body>\n</html>\n')).toBe(true);
  });

  it.each([
    ['', '未命名文档'],
    ['<Tom & "Jerry\'s">', '&lt;Tom &amp; &quot;Jerry&#39;s&quot;&gt;'],
    ['周报', '周报'],
  ])('writes the title %j as %j', async (title, written) => {
    expect(await compose('<p>x</p>', { title })).toContain(`\n<title>${written}</title>\n`);
  });

  it('leaves an HTML comment in place of an empty diagram and draws nothing for it', async () => {
    const { services, themes } = fakeDiagrams();
    const page = await compose(`<p>a</p>${DIAGRAM('  ')}<p>b</p>`, {}, services);
    expect(articleOf(page)).toBe('<p>a</p><!--mermaid: 空图表--><p>b</p>');
    expect(themes).toEqual([]);
  });

  it('gives two identical diagrams ids of their own under numbered prefixes', async () => {
    const page = await compose(DIAGRAM('graph TD; A--&gt;B') + DIAGRAM('graph TD; A--&gt;B'));
    const doc = parse(page);
    const figures = [...doc.querySelectorAll('figure.qv-mermaid')];
    expect(figures).toHaveLength(2);
    const ids = figures.map((figure) => [...figure.querySelectorAll('[id]')].map((element) => element.id));
    expect(ids).toEqual([
      ['qv-export-mermaid-1', 'qv-export-mermaid-1-arrow'],
      ['qv-export-mermaid-2', 'qv-export-mermaid-2-arrow'],
    ]);
    expect(figures[1].querySelector('path')?.getAttribute('marker-end')).toBe('url(#qv-export-mermaid-2-arrow)');
    expect(figures[1].querySelector('style')?.textContent).toContain('#qv-export-mermaid-2 .node');
    expect(doc.querySelector('[data-type="mermaid"]')).toBeNull();
  });

  it('draws diagrams in the export theme unless a block names its own', async () => {
    const { services, themes } = fakeDiagrams();
    const page = await compose(DIAGRAM('graph A') + DIAGRAM('graph B', ' data-theme=" forest "'), { theme: 'dark' }, services);
    expect(page).toContain('<html lang="zh-CN" data-theme="dark">');
    expect(themes.sort()).toEqual(['dark', 'forest']);
    expect(exportStylesheet()).toMatch(/@media print \{\n {2}body \{ padding: 0; background: #ffffff; color: #000000;/);
  });

  it('keeps a diagram that cannot be drawn as its source and goes on', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { services } = fakeDiagrams((code) => code.includes('broken'));
    const page = await compose(DIAGRAM('broken &lt;x&gt;') + DIAGRAM('graph ok'), {}, services);
    expect(articleOf(page)).toMatch(
      /^<div class="qv-mermaid-fallback"><pre><code>broken &lt;x&gt;<\/code><\/pre><\/div><figure class="qv-mermaid"><svg/,
    );
    expect(error).toHaveBeenCalledWith('[quirevale] Mermaid 导出渲染失败，降级为源码块', expect.any(Error));
    error.mockRestore();
  });

  it('replaces formulas by MathML only, inline ones in spans and displayed ones in divs', async () => {
    const body =
      '<p>Energy <span data-type="mathInline" class="qv-math-inline" data-latex="E=mc^2"><span class="katex">…</span></span>.</p>' +
      '<div data-type="mathBlock" class="qv-math-block" data-latex="\\frac{a}{b}">x</div>' +
      '<p><span data-type="inline-math">  x_1  </span> <span data-type="mathInline" data-latex="\\frac{1"></span></p>';
    const doc = parse(await compose(body));
    const inline = [...doc.querySelectorAll('span.qv-math-inline')];
    const block = doc.querySelector('div.qv-math-block');
    expect(inline).toHaveLength(3);
    expect(inline.map((span) => span.querySelector('math') !== null)).toEqual([true, true, false]);
    expect(inline[0].querySelector('annotation')?.textContent).toBe('E=mc^2');
    expect(inline[1].querySelector('annotation')?.textContent).toBe('x_1');
    // KaTeX's own error text stands for a formula it cannot read.
    expect(inline[2].querySelector('.katex-error')?.textContent).toContain('\\frac{1');
    expect(block?.querySelector('math')?.getAttribute('display')).toBe('block');
    expect(doc.querySelector('.katex-html, [data-latex], [data-type]')).toBeNull();
  });

  it('falls back to the LaTeX as code when typesetting throws', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const services: ComposeServices = {
      ...fakeDiagrams().services,
      mathMarkup: async () => () => {
        throw new Error('boom');
      },
    };
    const page = await compose('<p><span data-type="mathInline" data-latex="a<b"></span></p>', {}, services);
    expect(articleOf(page)).toBe('<p><span class="qv-math-inline"><code>a&lt;b</code></span></p>');
    expect(error).toHaveBeenCalledWith('[quirevale] 公式导出渲染失败', expect.any(Error));
    error.mockRestore();
  });

  it.each([
    ['a closing script tag in capitals', 'a </SCRIPT> b </script >', 'a <\\/SCRIPT> b <\\/script >'],
    ['a comment opener', 'x <!-- y --> z', 'x <\\!-- y --> z'],
    ['plain Markdown, not escaped', '# T & <b>"q"</b>\n\n- [ ] task\n', '# T & <b>"q"</b>\n\n- [ ] task\n'],
  ])('carries the source with %s inside one inert script element', async (_case, markdown, written) => {
    const page = await compose('<p>x</p>', { sourceMarkdown: markdown });
    expect(page).toContain(
      `</article>\n<script type="text/markdown" id="quirevale-source">\n${written}\n</script>\n</body>\n</html>\n`,
    );
    const scripts = parse(page).querySelectorAll('script');
    expect(scripts).toHaveLength(1);
    expect(markdownFromSourceText(scripts[0].textContent ?? '')).toBe(markdown);
  });

  it.each([
    ['assets/a b.png', 'assets/a b.png'],
    ['/home/u/pic.png', '/home/u/pic.png'],
    ['file:///C:/pics/a.png', 'file:///C:/pics/a.png'],
    ['file://localhost/pics/a.png', 'file://localhost/pics/a.png'],
    ['https://example.org/a.png', 'https://example.org/a.png'],
    ['//server/share/a.png', null],
    ['\\\\server\\share\\a.png', null],
    ['FILE://server/share/a.png', null],
  ])('keeps the picture address %j as %j', async (src, kept) => {
    const doc = parse(await compose(`<p><img src="${src}" alt="a"></p>`));
    const picture = doc.querySelector('img');
    expect(picture?.getAttribute('src') ?? null).toBe(kept);
    expect(picture?.getAttribute('data-src') ?? null).toBe(kept === null ? src : null);
  });

  it('leaves out the source element for an empty source', async () => {
    const page = await compose('<p>x</p>');
    expect(page).not.toContain('<script');
    expect(page).toContain('<p>x</p>\n</article>\n</body>\n</html>\n');
  });
});
