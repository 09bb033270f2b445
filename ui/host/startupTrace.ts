// Start-up steps of the page for the host's start-up trace. The host offers
// the message handler only while it traces (QUIREVALE_TRACE_STARTUP), so a
// normal start pays one property lookup per step.
interface TraceHandler {
  postMessage(message: string): unknown;
}

/** Notes `step` with the page's wall-clock time in the host's start-up trace, when the host traces. */
export function traceStartup(step: string, target: Window = window): void {
  const handlers = (target as { webkit?: { messageHandlers?: Record<string, TraceHandler | undefined> } }).webkit
    ?.messageHandlers;
  handlers?.quirevaleTrace?.postMessage(`${step} ${Date.now()}`);
}
