// The delete guard: the editor extension, the question it asks, and the answers.
export { DeleteIntent } from './deleteIntentExtension';
export { buildAction } from './buildAction';
export { showDeleteHighlight, TARGET_CLASS, EDGE_CLASS } from './deleteHighlight';
export { SCENE_TITLES } from './scenes';
export { nodeTypeLabel } from './guardedTypes';
export type { ChoiceId, DeleteChoice, DeleteConflict, DeleteIntentHost, DeleteIntentSettings, SceneId } from './deleteConflict';
