import type { Extensions, KeyboardShortcutCommand } from '@tiptap/core';
import { StarterKit } from '@tiptap/starter-kit';
import { Placeholder } from '@tiptap/extensions';
import { Highlight } from '@tiptap/extension-highlight';
import { ListItem, TaskItem, TaskList } from '@tiptap/extension-list';
import { TextAlign } from '@tiptap/extension-text-align';
import { ChangeMarks } from './changeMarks/changeMarks';
import { DeferredBlocks } from './deferredBlocks';
import { DocumentEnds } from './documentEnds';
import { DocumentOutline } from './outline/outlinePlugin';
import { UnreadSource } from './unreadSource';
import { AlignedTable, TableParts } from './tableWithAlign';
import { ImageWithLayout } from './imageWithLayout';
import { imageInsertionExtensions } from './imageInsertion';
import { MathInline } from './mathInline';
import { ImageInline } from './imageInline';
import { HtmlInline } from './htmlInline';
import { FootnoteReference } from './footnoteReference';
import { MathBlock } from './mathBlock';
import { Mermaid } from './mermaid';
import { MermaidFence } from './mermaidFence';
import { codeBlockAddons } from './codeBlockAddons';
import { RawBlock } from './rawBlock';
import { ActionKeys } from './actionKeys';
import { FindInDocument } from './find';
import { EditorContextMenu } from './contextMenu/contextMenuPlugin';
import { editorEnvironment, type EditorEnvironment } from './environment';
import { withNodeViews } from './nodeViews';
import { listItemKeysOutsideCode } from './listItemKeys';

export const DEFAULT_PLACEHOLDER = '开始写作，或用工具栏插入表格 / 图片 / 公式 / Mermaid…';

// A Markdown list item may start with any block: a fence, a heading, a quote, a
// table. The framework's items want a paragraph first; an item read from such a
// file broke the editor's structural commands (Enter threw on it). Their keys
// leave code blocks inside them to the code block's own keys.
const LIST_ITEM_CHANGES = {
  content: 'block+',
  addKeyboardShortcuts(this: { parent?: (() => Record<string, KeyboardShortcutCommand>) | null }) {
    return listItemKeysOutsideCode(this.parent?.() ?? {});
  },
};

export interface EditorExtensionOptions {
  /** Text shown in an empty editor. */
  placeholder?: string;
  /** Pins code colours to one theme; absent, they follow the page theme. */
  codeTheme?: 'light' | 'dark';
  /** What the page hands the editor; absent, nothing is attached. */
  env?: EditorEnvironment;
}

/** The editor's schema and behaviour, in load order, with the environment's node views. Wrap with `withSourceAttributes` before use. */
export function editorExtensions(options: EditorExtensionOptions = {}): Extensions {
  const env = options.env ?? editorEnvironment();
  return withNodeViews(schemaExtensions(options, env), env.nodeViews);
}

function schemaExtensions(options: EditorExtensionOptions, env: EditorEnvironment): Extensions {
  return [
    ActionKeys.configure({ bindings: env.keyBindings }),
    EditorContextMenu.configure({ env }),
    ChangeMarks.configure({ show: (view) => env.panels.showCommittedBlock(view) }),
    StarterKit.configure({
      heading: { levels: [1, 2, 3, 4, 5, 6] },
      code: { HTMLAttributes: { spellcheck: 'false' } },
      link: {
        openOnClick: false,
        autolink: true,
        linkOnPaste: true,
        markdownLinks: true,
        defaultProtocol: 'https',
        HTMLAttributes: { target: '_blank', rel: 'noopener noreferrer nofollow' },
      },
      codeBlock: {
        languageClassPrefix: 'language-',
        defaultLanguage: null,
        exitOnTripleEnter: true,
        exitOnArrowDown: true,
        exitOnArrowUp: true,
        enableTabIndentation: true,
        tabSize: 2,
        HTMLAttributes: { spellcheck: 'false' },
      },
      trailingNode: { node: 'paragraph' },
      listItem: false,
    }),
    ListItem.extend(LIST_ITEM_CHANGES),
    Placeholder.configure({ placeholder: options.placeholder ?? DEFAULT_PLACEHOLDER }),
    Highlight.configure({ multicolor: true }),
    TaskList,
    TaskItem.configure({ nested: true }).extend(LIST_ITEM_CHANGES),
    TextAlign.configure({ types: ['heading', 'paragraph'], alignments: ['left', 'center', 'right', 'justify'] }),
    AlignedTable,
    TableParts,
    ImageWithLayout,
    ...imageInsertionExtensions(env.pictures),
    MathInline.configure({ render: env.render }),
    ImageInline,
    HtmlInline,
    FootnoteReference,
    MathBlock.configure({ render: env.render }),
    Mermaid,
    MermaidFence,
    ...codeBlockAddons({ codeTheme: options.codeTheme, colours: env.render.codeColours }),
    RawBlock,
    DeferredBlocks,
    DocumentEnds,
    UnreadSource,
    DocumentOutline,
    FindInDocument,
  ];
}
