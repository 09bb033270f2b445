/** The texts the reader adds to a load's diagnostics; the status bar shows them as they are. */
export const messages = {
  notText: '输入不是字符串，无法解析为 Markdown，已整篇降级为源码块。',
  wholeDocumentFailed: 'Markdown 解析失败，已整篇降级为源码块：',
  blockDepthExceeded: 'Markdown 嵌套超过 100 层',
  inlineDepthExceeded: 'Markdown 行内嵌套超过 100 层',
  keptSlowSource: '一段 Markdown 解析过久，已作为源码块保留。',
  unknownBlock: (type: string) => `无法识别的块级语法「${type}」已作为源码块保留。`,
  unknownInline: (type: string) => `无法识别的行内语法「${type}」已按纯文本保留。`,
} as const;

/** Deepest block and inline nesting the reader accepts; one level more fails the whole load. */
export const MAX_BLOCK_DEPTH = 100;
export const MAX_INLINE_DEPTH = 100;

/** Raised inside a conversion to abandon it; the load then degrades to the whole-document block. */
export class ReadFailure extends Error {
  override name = 'ReadFailure';
}
