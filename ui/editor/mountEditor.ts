// Creating the page's editor and linking it to the controller and the
// document session. The EditorHost component calls this from its effect and
// calls the returned function when it goes away.
import { Editor, type Content, type EditorOptions, type Extensions } from '@tiptap/core';
import type { EditorView } from '@tiptap/pm/view';
import { DRAWING_META } from './deferredBlocks';
import { DeleteIntent } from './deleteIntent';
import { editorExtensions } from './editorExtensions';
import type { EditorEnvironment } from './environment';
import { loadDocument } from './loadDocument';
import { withSourceAttributes } from './sourceAttributes';
import { trailingDebounce } from './trailingDebounce';
import type { EditorController } from './EditorController.svelte';

export const HOST_PLACEHOLDER = '开始写作…（试试表格 / 图片 / ```mermaid）';
export const PUSH_DELAY_MS = 200;
export const LINK_OPEN_FAILED = '打开链接失败';

/** The part of the document session the editor talks to. */
export interface EditorSessionLink {
  readonly markdown: string;
  setMarkdown(text: string): void;
}

export interface MountEditorOptions {
  element: HTMLElement;
  session: EditorSessionLink;
  controller: EditorController;
  env: EditorEnvironment;
  /** Added after the wrapped schema and the delete guard, unwrapped. */
  trailingExtensions?: Extensions;
  pushDelayMs?: number;
}

function linkHrefAt(view: EditorView, event: MouseEvent): string | null {
  const target = event.target;
  if (!(target instanceof Element)) return null;
  const anchor = target.closest('a[href]');
  if (!anchor || !view.dom.contains(anchor)) return null;
  const href = anchor.getAttribute('href') ?? '';
  return href === '' ? null : href;
}

function openLink(openUrl: EditorEnvironment['host']['openUrl'], href: string): void {
  try {
    Promise.resolve(openUrl(href)).catch((error) => console.error(LINK_OPEN_FAILED, error));
  } catch (error) {
    console.error(LINK_OPEN_FAILED, error);
  }
}

/** Creates the editor on `element`, registers it with the controller, and returns its teardown. */
export function mountEditor(options: MountEditorOptions): () => void {
  const { element, session, controller, env } = options;
  let editor: Editor | null = null;

  const push = trailingDebounce(() => {
    if (editor && !editor.isDestroyed) session.setMarkdown(controller.getMarkdown());
  }, options.pushDelayMs ?? PUSH_DELAY_MS);

  const editorOptions: Partial<EditorOptions> = {
    element,
    extensions: [
      ...withSourceAttributes(editorExtensions({ placeholder: HOST_PLACEHOLDER, env })),
      DeleteIntent.configure({ host: env.deleteIntent }),
      ...(options.trailingExtensions ?? []),
    ],
    // The document is built in the editor's own schema once that exists; its
    // diagnostics are not kept (only loads through the controller keep them).
    // When the controller holds text for the editor (a file opened before the
    // editor existed), that load replaces the content at once: parsing the
    // same text here as well would double the cost of opening a large file.
    onBeforeCreate: ({ editor: created }) => {
      if (controller.hasPendingLoad()) return;
      created.options.content = loadDocument(created.schema, session.markdown).doc as unknown as Content;
    },
    autofocus: 'start',
    editorProps: {
      // Prose is checked by the web view's checker (the host turns it on or off);
      // code, formulas, diagram sources and source blocks opt out where they are drawn.
      attributes: { spellcheck: 'true', class: 'qv-prose' },
      handleClick: (view, _pos, event) => {
        if (!(event.ctrlKey || event.metaKey)) return false;
        const href = linkHrefAt(view, event);
        if (href === null) return false;
        event.preventDefault();
        openLink((url) => env.host.openUrl(url), href);
        return true;
      },
    },
    // Drawing deferred blocks changes no text.
    onUpdate: ({ transaction }) => {
      if (!transaction.getMeta(DRAWING_META)) push.schedule();
    },
  };

  editor = new Editor(editorOptions);
  controller.setPendingFlush(() => push.flush());
  controller.setEditor(editor);

  return () => {
    controller.setPendingFlush(null);
    push.cancel();
    controller.setEditor(null);
    editor?.destroy();
    editor = null;
  };
}
