import { getExtensionField, type AnyExtension, type Extensions, type NodeViewRenderer } from '@tiptap/core';

/** Gives each named node its node view, also inside kits; other extensions stay as they are. */
export function withNodeViews(list: Extensions, views: Readonly<Record<string, NodeViewRenderer>>): Extensions {
  if (Object.keys(views).length === 0) return list;
  const wrap = (extension: AnyExtension): AnyExtension => {
    const view = extension.type === 'node' ? views[extension.name] : undefined;
    if (view) return extension.extend({ addNodeView: () => view });
    // Kits build their members in addExtensions; the kit's options stay as configured.
    if (getExtensionField(extension, 'addExtensions') !== undefined) {
      return extension.extend({
        addExtensions(this: { parent?: () => Extensions }) {
          return (this.parent?.() ?? []).map(wrap);
        },
      });
    }
    return extension;
  };
  return list.map(wrap);
}
