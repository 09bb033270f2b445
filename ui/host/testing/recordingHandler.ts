// A stand-in for one of the web view's message handlers: it records each
// message and answers the way the window shell does, with a JSON text. A
// message sent as JSON text is read as the window shell reads it.

export interface RecordingHandler<M> {
  handler: { postMessage(message: M | string): Promise<string> };
  sent: M[];
}

export function recordingHandler<M>(answer: (message: M) => unknown): RecordingHandler<M> {
  const sent: M[] = [];
  return {
    sent,
    handler: {
      postMessage: async (message: M | string) => {
        const request = typeof message === 'string' ? (JSON.parse(message) as M) : message;
        sent.push(request);
        return JSON.stringify(answer(request));
      },
    },
  };
}
