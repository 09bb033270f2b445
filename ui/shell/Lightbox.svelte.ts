// The page's one full-window picture viewer: which picture it shows, if any.
// The image block's click and the context menu open it; its own controls,
// Escape and the backdrop close it.

export interface LightboxView {
  /** The picture's source as the document stores it. */
  src: string;
  alt: string;
}

export class Lightbox {
  view = $state<LightboxView | null>(null);

  open(src: string, alt?: string | null): void {
    this.view = { src, alt: alt ?? '' };
  }

  close(): void {
    this.view = null;
  }
}
