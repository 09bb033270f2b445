import remarkGfm from 'remark-gfm';
import remarkMath from 'remark-math';
import remarkParse from 'remark-parse';
import { unified } from 'unified';

const reader = unified().use(remarkParse).use(remarkGfm).use(remarkMath).freeze();

function topLevelCount(text: string): number {
  return reader.parse(text).children.length;
}

/**
 * Whether `text`, written one blank line after the list `listText`, would be
 * read as part of that list's last item. Only indentation deep enough for the
 * item's content does that, and how deep that is depends on the item's marker,
 * so the two are read together. Called only for texts that begin with
 * indentation right after a list, which is rare; reading is not cheap.
 */
export function isAbsorbedByList(listText: string, text: string): boolean {
  try {
    return topLevelCount(`${listText}\n\n${text}`) < topLevelCount(listText) + topLevelCount(text);
  } catch {
    return true;
  }
}
