// The editor's own context menu instead of the web view's: a right-click, the
// context-menu key or Shift+F10 builds the entries for what is under the
// pointer (or at the cursor) and hands them to the page to show.
import { Extension, type Editor } from '@tiptap/core';
import { NodeSelection, Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { editorEnvironment, type EditorEnvironment } from '../environment';
import { buildContextMenuItems } from './buildContextMenuItems';
import type { ContextMenuItem, ContextMenuServices, MenuPointer } from './contextMenuItem';
import { pointerElement, positionUnderPointer } from './pointerPosition';
import { spellingEntries, withSpellingEntries, wordAt } from './spellingEntries';

export const CONTEXT_MENU_PLUGIN = new PluginKey('quirevaleContextMenu');

// Elements whose right-click keeps the cursor where it is: the menu acts on the block itself.
const DRAWN_BLOCKS = '[data-testid="mermaid-block"], [data-testid="image-block"], [data-testid="math-block"], [data-testid="math-inline"]';

/** The page's services as the entries use them. */
export function menuServices(env: EditorEnvironment): ContextMenuServices {
  return {
    openUrl: (href) => env.host.openUrl(href),
    readClipboardText: () => env.menu.readClipboardText(),
    writeClipboardText: (text) => env.menu.writeClipboardText(text),
    openLinkDialog: (initial) => env.panels.openLinkDialog(initial),
    openImage: (src, alt) => env.panels.openImage(src, alt),
    reportError: (message) => env.menu.reportError(message),
  };
}

export function isMenuKey(event: KeyboardEvent): boolean {
  if (event.key === 'ContextMenu') return true;
  return event.key === 'F10' && event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey;
}

// As in other editors, a right-click outside the selection first puts the
// cursor where the pointer is, so the menu is about what was clicked.
function cursorToPointer(view: EditorView, event: MouseEvent): void {
  const target = event.target instanceof Element ? event.target : null;
  if (target?.closest(DRAWN_BLOCKS)) return;
  let found: { pos: number } | null = null;
  try {
    found = view.posAtCoords({ left: event.clientX, top: event.clientY });
  } catch {
    found = null;
  }
  if (!found) return;
  const { selection, doc } = view.state;
  if (found.pos >= selection.from && found.pos <= selection.to) return;
  view.dispatch(view.state.tr.setSelection(TextSelection.near(doc.resolve(found.pos))));
}

/** Where the keyboard's menu opens: below the cursor, on the selected node when one is. */
function cursorPointer(view: EditorView): MenuPointer {
  const { selection } = view.state;
  const isNode = selection instanceof NodeSelection;
  const target = isNode ? view.nodeDOM(selection.from) : domAt(view, selection.head);
  let x = 0;
  let y = 0;
  try {
    const coords = view.coordsAtPos(selection.head);
    x = coords.left;
    y = coords.bottom;
  } catch {
    const box = view.dom.getBoundingClientRect();
    x = box.left;
    y = box.top;
  }
  return { target, clientX: x, clientY: y, pos: selection.head, inside: isNode ? selection.from : -1 };
}

function domAt(view: EditorView, pos: number): Node | null {
  try {
    return view.domAtPos(pos).node;
  } catch {
    return null;
  }
}

// Links, diagrams, pictures and formulas have menus of their own; a word of
// prose anywhere else may have replacements.
const OWN_MENUS = 'a, [data-testid="mermaid-block"], [data-testid="image-block"], [data-testid="math-block"], [data-testid="math-inline"]';

/** Asks the checker about the word under the pointer and puts its replacements first in the open menu. */
async function offerSpelling(editor: Editor, env: EditorEnvironment, pointer: MenuPointer, shown: readonly ContextMenuItem[]) {
  const { view } = editor;
  if (pointerElement(view, pointer)?.closest(OWN_MENUS)) return;
  const pos = positionUnderPointer(view, pointer)?.pos;
  const target = pos === undefined ? null : wordAt(view.state.doc, pos);
  if (!target) return;
  try {
    const entries = spellingEntries(editor, target, await env.spelling.lookUp(target.word));
    if (entries.length > 0) env.menu.update(shown, withSpellingEntries(entries, shown));
  } catch (error) {
    // The menu works without replacements; the checker's failure is no reason to bother the user.
    console.warn('拼写建议不可用', error);
  }
}

function openMenu(editor: Editor, env: EditorEnvironment, pointer: MenuPointer): void {
  const items = buildContextMenuItems(editor, pointer, menuServices(env));
  env.menu.open(pointer.clientX, pointer.clientY, items);
  if (items.length > 0) void offerSpelling(editor, env, pointer, items);
}

export interface ContextMenuOptions {
  env: EditorEnvironment;
}

export const EditorContextMenu = Extension.create<ContextMenuOptions>({
  name: 'contextMenu',

  addOptions() {
    return { env: editorEnvironment() };
  },

  addProseMirrorPlugins() {
    const editor = this.editor;
    const env = this.options.env;
    return [
      new Plugin({
        key: CONTEXT_MENU_PLUGIN,
        props: {
          handleDOMEvents: {
            contextmenu: (view, event) => {
              // Fields inside blocks (a formula's or diagram's source) keep the web view's own menu.
              if (event.target instanceof Element && event.target.closest('input, textarea')) return false;
              if (!editor.isEditable) return false;
              event.preventDefault();
              cursorToPointer(view, event);
              openMenu(editor, env, { target: event.target, clientX: event.clientX, clientY: event.clientY });
              return true;
            },
          },
          handleKeyDown: (view, event) => {
            if (!isMenuKey(event) || !editor.isEditable) return false;
            openMenu(editor, env, cursorPointer(view));
            return true;
          },
        },
      }),
    ];
  },
});
