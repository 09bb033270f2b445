// The menu over a formula: edit its source in place, copy its LaTeX.
import { formulaViewAt } from '../formulaViews';
import type { ContextMenuItem, ContextMenuServices } from './contextMenuItem';
import type { FoundNode } from './pointerPosition';

export function formulaEntries(formula: Element, found: FoundNode | null, services: ContextMenuServices): ContextMenuItem[] {
  const latex = found && typeof found.node.attrs.latex === 'string' ? found.node.attrs.latex : '';
  return [
    { id: 'math-edit', label: '编辑公式', icon: 'sigma', run: () => formulaViewAt(formula)?.startEdit() },
    { id: 'math-copy', label: '复制 LaTeX 源码', icon: 'copy', run: () => services.writeClipboardText(latex) },
  ];
}
