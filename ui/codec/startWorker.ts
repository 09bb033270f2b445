/**
 * Starts the worker `create` makes and hands its replies to `onReply` and an
 * error inside it to `onFailure`. Answers null where the page cannot start
 * one (no workers here, or the start failed); the caller then does the work
 * in the page.
 */
export function startWorker<Reply>(
  create: () => Worker,
  onReply: (reply: Reply) => void,
  onFailure: (reason: unknown) => void,
): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    const worker = create();
    worker.onmessage = (event: MessageEvent<Reply>) => onReply(event.data);
    worker.onerror = (event) => onFailure(event);
    return worker;
  } catch (error) {
    console.error('[quirevale] a worker could not start; working in the page', error);
    return null;
  }
}
