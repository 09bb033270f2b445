// Small rules about the text and name of a document.
import { errorText } from '../../host/failures';
import type { NoticeSink } from '../Notices.svelte';

export const MARKDOWN_FILTERS = [{ name: 'Markdown', extensions: ['md', 'markdown', 'mdown', 'markdn', 'txt'] }];

const BYTE_ORDER_MARK = '\uFEFF';

/** A leading byte-order mark belongs to no block; it is kept apart and written back. */
export function splitByteOrderMark(text: string): { mark: string; body: string } {
  return text.startsWith(BYTE_ORDER_MARK) ? { mark: BYTE_ORDER_MARK, body: text.slice(1) } : { mark: '', body: text };
}

/** A picker's answer reduced to one path. */
export function firstPath(choice: string | string[] | null | undefined): string | null {
  if (Array.isArray(choice)) return choice[0] ?? null;
  return choice ?? null;
}

/** The name without its last extension; a leading dot is no extension. */
export function stemOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

/** A picker's one path, or null when cancelled; a failure becomes an error notice and counts as cancelled. */
export async function pickOne(picker: () => Promise<string | string[] | null>, notices: NoticeSink): Promise<string | null> {
  try {
    return firstPath(await picker());
  } catch (error) {
    notices.error(errorText(error));
    return null;
  }
}
