// What a diagram card is given besides its pipeline.

/** The block's attributes as the card shows them. */
export interface MermaidAttrs {
  /** The diagram source; missing reads as empty. */
  code: string;
  /** The block's own theme, or null to follow the settings. */
  theme: string | null;
}

/** The settings a card reads, live: the default theme and the debounce of its requests. */
export interface MermaidSettingsView {
  readonly value: { readonly render: { readonly mermaidTheme: string; readonly debounceMs: number } };
}
