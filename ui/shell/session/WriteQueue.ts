/**
 * Writes never overlap: each waits until none is in progress, then starts,
 * so each takes the editor's text as it is when it actually starts.
 */
export class WriteQueue {
  /** The write in progress, or null. */
  current: Promise<boolean> | null = null;

  async run(write: () => Promise<boolean>): Promise<boolean> {
    while (this.current) await this.current.catch(() => false);
    const started = write();
    this.current = started;
    try {
      return await started;
    } finally {
      if (this.current === started) this.current = null;
    }
  }
}
