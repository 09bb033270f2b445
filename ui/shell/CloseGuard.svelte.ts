// Guards the window against closing with unsaved edits: asks with the close
// dialog, saves when the user chooses to, and refuses a second request while
// one question is pending.

export type CloseChoice = 'save' | 'discard' | 'cancel';

export interface CloseGuardSession {
  readonly dirty: boolean;
  save(): Promise<boolean>;
}

export class CloseGuard {
  open = $state(false);
  saving = $state(false);
  private answer: ((choice: CloseChoice) => void) | null = null;
  private readonly session: CloseGuardSession;
  private readonly discardUnsaved: () => Promise<void>;

  /** `discardUnsaved` runs when the user closes without saving, before the window may close. */
  constructor(session: CloseGuardSession, discardUnsaved: () => Promise<void> = async () => {}) {
    this.session = session;
    this.discardUnsaved = discardUnsaved;
  }

  /** True when the window may close. */
  async confirmClose(): Promise<boolean> {
    while (this.session.dirty) {
      const choice = await this.ask();
      if (choice === 'cancel') return false;
      if (choice === 'discard') {
        await this.discardUnsaved().catch((error) => console.error('[quirevale] 丢弃未保存的修改：', error));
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

  private ask(): Promise<CloseChoice> {
    if (this.answer) return Promise.resolve('cancel');
    this.open = true;
    return new Promise((resolve) => (this.answer = resolve));
  }
}
