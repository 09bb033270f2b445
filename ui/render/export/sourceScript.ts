// The document's Markdown travels at the end of an exported page, inside a
// script element of a type no browser runs. Inside a script element only a
// closing script tag ends it, and "<!--" can switch the parser into a mode
// where even that does not; both are broken with a backslash so the text
// stays inside, readable, and is otherwise the Markdown as written.

export const SOURCE_SCRIPT_OPEN = '<script type="text/markdown" id="quirevale-source">';
export const SOURCE_SCRIPT_CLOSE = '</script>';

/** The Markdown with every "</script" (any letter case) as "<\/script" and every "<!--" as "<\!--". */
export function inertSourceText(markdown: string): string {
  return markdown.replace(/<(\/script)/gi, '<\\$1').replace(/<!--/g, '<\\!--');
}

/** The source element: opening tag, line feed, the rewritten Markdown, line feed, closing tag. */
export function sourceScript(markdown: string): string {
  return `${SOURCE_SCRIPT_OPEN}\n${inertSourceText(markdown)}\n${SOURCE_SCRIPT_CLOSE}`;
}

/**
 * The Markdown back from the source element's text (what a reader of the page
 * does): the line feeds around it dropped and both rewrites undone.
 */
export function markdownFromSourceText(text: string): string {
  return text
    .replace(/^\n/, '')
    .replace(/\n$/, '')
    .replace(/<\\(\/script)/gi, '<$1')
    .replace(/<\\!--/g, '<!--');
}
