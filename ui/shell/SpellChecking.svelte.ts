// The web view's spell checker follows the settings: once the record is
// loaded, and again whenever the switch or the languages change, the host is
// told; its answer (the languages in use and the dictionaries installed) is
// kept for the settings dialog.
import { untrack } from 'svelte';
import { errorText } from '../host/failures';
import type { SpellCheckingState } from '../host/shellServices';
import type { Settings } from './settingsRecord';

export interface SpellCheckingDeps {
  settings: { readonly value: Settings; readonly loaded: boolean };
  /** Turns the checker on with `languages` (the locale's when empty) or off. */
  apply(enabled: boolean, languages: readonly string[]): Promise<SpellCheckingState>;
  console: Pick<Console, 'warn'>;
}

export class SpellChecking {
  /** The host's last answer; null before the first. */
  state = $state.raw<SpellCheckingState | null>(null);

  #deps: SpellCheckingDeps;
  #stop: (() => void) | null = null;
  #sent = '';
  #asked = 0;

  constructor(deps: SpellCheckingDeps) {
    this.#deps = deps;
  }

  /** Follows the settings until the returned function is called. */
  start(): () => void {
    this.#stop ??= $effect.root(() => {
      $effect(() => {
        if (!this.#deps.settings.loaded) return;
        const { enabled, languages } = this.#deps.settings.value.spellcheck;
        untrack(() => this.#send(enabled, languages));
      });
    });
    return () => {
      this.#stop?.();
      this.#stop = null;
    };
  }

  // Every other setting's change replaces the record too; only a change of
  // these two reaches the host.
  #send(enabled: boolean, languages: readonly string[]): void {
    const key = JSON.stringify([enabled, languages]);
    if (key === this.#sent) return;
    this.#sent = key;
    const ticket = ++this.#asked;
    this.#deps.apply(enabled, languages).then(
      (state) => {
        if (ticket === this.#asked) this.state = state;
      },
      (reason) => this.#deps.console.warn(`拼写检查设置未生效：${errorText(reason)}`),
    );
  }
}
