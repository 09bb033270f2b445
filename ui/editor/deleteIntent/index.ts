// The delete guard: the editor extension, the question it asks, and the answers.
export { DeleteIntent } from './deleteIntentExtension';
export { buildAction } from './buildAction';
export { showDeleteHighlight, TARGET_CLASS, EDGE_CLASS } from './deleteHighlight';
export { DELETING_CHOICES, KEEPING_CHOICE, SCENE_TITLES } from './scenes';
export { conflictSubject } from './conflictSubject';
export type { ChoiceId, DeleteChoice, DeleteConflict, DeleteIntentHost, DeleteIntentSettings, SceneId } from './deleteConflict';
