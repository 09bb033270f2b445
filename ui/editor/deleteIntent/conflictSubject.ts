// What the dialog says will go: the structure asked about, or, when one change
// takes several, each kind of structure with how many of it.
import { outermostHits, sortHits } from './buildConflict';
import type { DeleteConflict } from './deleteConflict';
import { nodeTypeLabel } from './guardedTypes';

export function conflictSubject(conflict: DeleteConflict): string {
  if (conflict.scene !== 'several-structures') return nodeTypeLabel(conflict.ranges[0]?.nodeType ?? '');
  const counts = new Map<string, number>();
  for (const { nodeType } of sortHits(outermostHits(conflict.ranges))) counts.set(nodeType, (counts.get(nodeType) ?? 0) + 1);
  return [...counts].map(([nodeType, count]) => (count > 1 ? `${nodeTypeLabel(nodeType)} ×${count}` : nodeTypeLabel(nodeType))).join('、');
}
