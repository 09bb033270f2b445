// Host failures reach the page as message strings (the bridge carries no
// error objects); a few lead with a code and a bar, `NOT_A_REPO|…`. This is
// the one module that reads them.

/** The codes the host may put before the bar. */
export type FailureCode = 'NOT_A_REPO' | 'NOTHING_TO_COMMIT' | 'NO_GIT';

const CODED = /^(NOT_A_REPO|NOTHING_TO_COMMIT|NO_GIT)\|/;

/** The one rule for turning anything thrown into display text: a string as it is, an error's message, else its string form. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** The code at the very start of a trimmed failure message, if any. */
export function failureCode(failure: unknown): FailureCode | null {
  const match = CODED.exec(errorText(failure).trim());
  return match ? (match[1] as FailureCode) : null;
}

/**
 * Text for any failure value, keeping what `errorText` loses: an error
 * without a message gives its name, and a plain value gives its JSON form
 * (its string form when it has none, or when it cannot be written as JSON).
 */
export function describeError(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message === '' ? error.name : error.message;
  try {
    const json: unknown = JSON.stringify(error);
    if (typeof json === 'string') return json;
  } catch {
    // A cycle or a BigInt: the string form below still says something.
  }
  return String(error);
}
