// The editor's context menu while it is open: where it was asked for and its
// entries. The editor builds the entries; the popup shows them and runs the
// chosen one through here.
import type { ContextMenuItem } from '../editor/contextMenu/contextMenuItem';

export interface ContextMenuView {
  /** The pointer's window coordinates. */
  x: number;
  y: number;
  items: readonly ContextMenuItem[];
}

export class ContextMenu {
  view = $state.raw<ContextMenuView | null>(null);

  /** Shows `items` at a window point; an empty list closes the menu instead. */
  open(x: number, y: number, items: readonly ContextMenuItem[]): void {
    this.view = items.length === 0 ? null : { x, y, items };
  }

  /** Puts `items` in place of the entries, only while the menu still shows `shown`. */
  update(shown: readonly ContextMenuItem[], items: readonly ContextMenuItem[]): void {
    if (this.view?.items !== shown || items.length === 0) return;
    this.view = { ...this.view, items };
  }

  close(): void {
    this.view = null;
  }

  /**
   * Closes the menu, then runs the entry `id` when it exists and is enabled,
   * waiting for it. A failure is logged; nothing else happens.
   */
  async run(id: string): Promise<void> {
    const item = this.view?.items.find((entry) => entry.id === id);
    this.close();
    if (!item || item.disabled) return;
    try {
      await item.run();
    } catch (error) {
      console.error(`右键菜单「${item.label}」执行失败`, error);
    }
  }
}
