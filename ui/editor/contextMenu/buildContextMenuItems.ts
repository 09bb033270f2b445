// Which menu a right-click in the editor opens: the first context that
// applies decides the whole list — a link, a diagram, a picture, a formula,
// a table, else text.
import type { Editor } from '@tiptap/core';
import type { ContextMenuItem, ContextMenuServices, MenuPointer } from './contextMenuItem';
import { diagramEntries, imageEntries } from './blockEntries';
import { formulaEntries } from './formulaEntries';
import { linkEntries } from './linkEntries';
import { nodeAtPointer, pointerElement, positionUnderPointer } from './pointerPosition';
import { restoreEntry } from './restoreEntry';
import { selectionInTable, tableEntries } from './tableEntries';
import { textEntries } from './textEntries';

const DIAGRAM_TYPES: ReadonlySet<string> = new Set(['mermaid']);
const IMAGE_TYPES: ReadonlySet<string> = new Set(['image']);
const FORMULA_TYPES: ReadonlySet<string> = new Set(['mathBlock', 'mathInline']);

export function buildContextMenuItems(editor: Editor, pointer: MenuPointer, services: ContextMenuServices): ContextMenuItem[] {
  const { view } = editor;
  const element = pointerElement(view, pointer);
  const within = (selector: string) => element?.closest(selector) ?? null;

  const anchor = within('a');
  if (anchor) return linkEntries(editor, anchor, positionUnderPointer(view, pointer)?.pos ?? null, services);
  const diagram = within('[data-testid="mermaid-block"]');
  if (diagram) return diagramEntries(editor, diagram, nodeAtPointer(view, pointer, diagram, DIAGRAM_TYPES), services);
  const image = within('[data-testid="image-block"]');
  if (image) return imageEntries(editor, image, nodeAtPointer(view, pointer, image, IMAGE_TYPES), services);
  const formula = within('[data-testid="math-block"], [data-testid="math-inline"]');
  if (formula) return formulaEntries(formula, nodeAtPointer(view, pointer, formula, FORMULA_TYPES), services);
  if (selectionInTable(editor.state)) return tableEntries(editor);

  const restore = restoreEntry(editor, positionUnderPointer(view, pointer)?.pos ?? null, services);
  return [...(restore ? [restore] : []), ...textEntries(editor, services, restore !== null)];
}
