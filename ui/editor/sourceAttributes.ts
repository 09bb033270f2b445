// Every top-level block remembers the Markdown it was read from. The two
// attributes live only in the editor's document: they never reach HTML (so a
// paste or a copy cannot forge them) and the second half of a split starts
// without them, because it was not read from that text.
import { getExtensionField, type AnyExtension, type Attributes, type Extensions } from '@tiptap/core';
import { PLACEMENT_ATTRIBUTES, SOURCE_TRACKED_TYPES, STORED_SOURCE_ATTRIBUTES } from '../codec/types';
import { MARKDOWN_ATTRIBUTES } from './markdownAttributes';
import { SplitSourceReset } from './splitSourceReset';

export { SOURCE_TRACKED_TYPES };

function sourceAttribute() {
  return {
    default: null,
    rendered: false,
    keepOnSplit: false,
    parseHTML: () => null,
  };
}

export const SOURCE_ATTRIBUTES: Attributes = Object.fromEntries(
  [...STORED_SOURCE_ATTRIBUTES, ...PLACEMENT_ATTRIBUTES].map((name) => [name, sourceAttribute()]),
);

function withSourceAttributesOne(extension: AnyExtension): AnyExtension {
  const tracked = extension.type === 'node' && SOURCE_TRACKED_TYPES.has(extension.name);
  const spelling = extension.type !== 'extension' ? MARKDOWN_ATTRIBUTES[extension.name] : undefined;
  if (tracked || spelling) {
    return extension.extend({
      addAttributes(this: { parent?: () => Attributes }) {
        return { ...(this.parent?.() ?? {}), ...spelling, ...(tracked ? SOURCE_ATTRIBUTES : {}) };
      },
    });
  }
  // Kits build their members in addExtensions, so the wrapping has to happen
  // when they do; the kit's options stay as configured.
  if (getExtensionField(extension, 'addExtensions') !== undefined) {
    return extension.extend({
      addExtensions(this: { parent?: () => Extensions }) {
        return wrapAll(this.parent?.() ?? []);
      },
    });
  }
  return extension;
}

function wrapAll(list: Extensions): Extensions {
  return list.map(withSourceAttributesOne);
}

/**
 * Gives the source-tracked node types `source`, `sourceHash` and the
 * separator attributes (default null,
 * not rendered, not parsed from HTML, not kept on split), overriding any
 * attribute of that name, and the types in `MARKDOWN_ATTRIBUTES` their
 * spelling attributes; descends into extensions that contain others. Adds
 * the plugin that clears them on the second half of a split.
 */
export function withSourceAttributes(list: Extensions): Extensions {
  return [...wrapAll(list), SplitSourceReset];
}
