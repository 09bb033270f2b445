// Which dialog is open. Shortcuts, the toolbar and the dialogs themselves all
// go through this one object so that no component keeps its own copy.
import type { CommittedBlockView } from '../editor/environment';
import type { LinkAtSelection } from '../editor/selectionLink';

/** The address and display text a link dialog starts with. */
export type LinkDialogInitial = LinkAtSelection;

export interface LinkDialogState {
  open: boolean;
  initial: LinkDialogInitial | null;
}

export class UiPanels {
  linkDialog = $state<LinkDialogState>({ open: false, initial: null });
  gitPanel = $state({ open: false });
  settingsPanel = $state({ open: false });
  recentFilesPanel = $state({ open: false });
  /** The committed text behind the change mark the user clicked. */
  committedBlock = $state.raw<CommittedBlockView | null>(null);

  openLinkDialog(initial: LinkDialogInitial | null = null): void {
    this.linkDialog = { open: true, initial };
  }

  closeLinkDialog(): void {
    this.linkDialog = { open: false, initial: null };
  }

  openGitPanel(): void {
    this.gitPanel = { open: true };
  }

  closeGitPanel(): void {
    this.gitPanel = { open: false };
  }

  openSettingsPanel(): void {
    this.settingsPanel = { open: true };
  }

  closeSettingsPanel(): void {
    this.settingsPanel = { open: false };
  }

  openRecentFilesPanel(): void {
    this.recentFilesPanel = { open: true };
  }

  closeRecentFilesPanel(): void {
    this.recentFilesPanel = { open: false };
  }

  showCommittedBlock(view: CommittedBlockView): void {
    this.committedBlock = view;
  }

  closeCommittedBlock(): void {
    this.committedBlock = null;
  }
}
