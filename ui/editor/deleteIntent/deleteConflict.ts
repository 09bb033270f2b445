// What the guard hands the page when it refuses a change: the situation
// (scene), the structures hit, the answers that fit, and what to highlight.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Step } from '@tiptap/pm/transform';

export type DeleteDirection = 'backspace' | 'delete';

/** A guarded node a change touched, by its range in the document the change started from. */
export interface DeleteHit {
  nodeType: string;
  from: number;
  to: number;
  /** Set for hits found beside a deleted empty line: the side the structure lay on. */
  direction?: DeleteDirection;
}

export type SceneId =
  | 'table-backspace'
  | 'table-delete'
  | 'list-backspace'
  | 'code-block-backspace'
  | 'image-backspace'
  | 'diagram-backspace'
  | 'generic-structural'
  | 'several-structures';

export type ChoiceId =
  | 'delete-entire'
  | 'delete-all'
  | 'delete-edge-row'
  | 'delete-last-line'
  | 'delete-empty-line'
  | 'merge-as-text'
  | 'lift-item'
  | 'join-with-previous'
  | 'cancel';

export interface DeleteChoice {
  id: ChoiceId;
  label: string;
  hint: string;
}

export interface HighlightRange {
  from: number;
  to: number;
}

export interface DeleteConflict {
  scene: SceneId;
  /** Every hit, the primary one first. */
  ranges: { nodeType: string; from: number; to: number }[];
  candidates: DeleteChoice[];
  /** The primary hit, then the edge part the edge answers would remove. */
  highlight: HighlightRange[];
  /** The refused change itself, for the answer that lets it happen after all. */
  change?: RefusedChange;
}

/** A refused change as it can be made again: its steps, the document they start from, the selection they leave. */
export interface RefusedChange {
  before: PMNode;
  steps: readonly Step[];
  selection: unknown;
}

/** The `deleteIntent` settings group as the guard reads it. */
export interface DeleteIntentSettings {
  mode: 'always' | 'structural-only' | 'off';
  structures: readonly string[];
  rememberLastChoice: boolean;
  rememberWindowMs: number;
}

/** What the page gives the guard: its settings and where a refused change is asked about. */
export interface DeleteIntentHost {
  settings(): DeleteIntentSettings;
  present(conflict: DeleteConflict): void;
}
