// A stand-in for one of the web view's message handlers: it records each
// message and answers the way the window shell does, with a JSON text.

export interface RecordingHandler<M> {
  handler: { postMessage(message: M): Promise<string> };
  sent: M[];
}

export function recordingHandler<M>(answer: (message: M) => unknown): RecordingHandler<M> {
  const sent: M[] = [];
  return {
    sent,
    handler: {
      postMessage: async (message: M) => {
        sent.push(message);
        return JSON.stringify(answer(message));
      },
    },
  };
}
