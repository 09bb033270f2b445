// Guards unsaved edits whenever the document would go: the window closing,
// another file opened in its place, a new document. Asks with the page's
// unsaved-edits dialog (saving is the default answer), saves when the user
// chooses to, and refuses a second question while one is pending.

import type { Replacing } from './session/sessionDeps';

export type CloseChoice = 'save' | 'discard' | 'cancel';

/** What would take the document's place: nothing (the window closes), another file, or a new document. */
export type Leaving = { kind: 'close' } | Replacing;

export interface CloseGuardSession {
  readonly dirty: boolean;
  save(): Promise<boolean>;
}

export class CloseGuard {
  open = $state(false);
  saving = $state(false);
  /** Why the dialog asks: it names what follows. */
  leaving = $state<Leaving>({ kind: 'close' });
  private answer: ((choice: CloseChoice) => void) | null = null;
  private readonly session: CloseGuardSession;
  private readonly discardUnsaved: () => Promise<void>;

  /** `discardUnsaved` runs when the user closes the window without saving, before it may close. */
  constructor(session: CloseGuardSession, discardUnsaved: () => Promise<void> = async () => {}) {
    this.session = session;
    this.discardUnsaved = discardUnsaved;
  }

  /** True when the window may close. */
  confirmClose(): Promise<boolean> {
    return this.confirmLeave({ kind: 'close' });
  }

  /**
   * True when the document may be replaced: nothing was unsaved, the edits
   * were saved, or the user gave them up. The journal of a given-up document
   * goes once the replacement is in (the session is clean then), so a read
   * that fails leaves both the edits and their journal.
   */
  confirmReplace(next: Replacing): Promise<boolean> {
    return this.confirmLeave(next);
  }

  private async confirmLeave(leaving: Leaving): Promise<boolean> {
    while (this.session.dirty) {
      const choice = await this.ask(leaving);
      if (choice === 'cancel') return false;
      if (choice === 'discard') {
        if (leaving.kind === 'close') {
          await this.discardUnsaved().catch((error) => console.error('[quirevale] 丢弃未保存的修改：', error));
        }
        return true;
      }
      this.saving = true;
      try {
        await this.session.save();
      } finally {
        this.saving = false;
      }
    }
    this.open = false;
    return true;
  }

  /** The user's choice in the dialog. */
  choose(choice: CloseChoice): void {
    const answer = this.answer;
    if (!answer) return;
    this.answer = null;
    if (choice !== 'save') this.open = false;
    answer(choice);
  }

  private ask(leaving: Leaving): Promise<CloseChoice> {
    if (this.answer) return Promise.resolve('cancel');
    this.leaving = leaving;
    this.open = true;
    return new Promise((resolve) => (this.answer = resolve));
  }
}
