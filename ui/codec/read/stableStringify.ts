/**
 * Canonical JSON: no whitespace, object keys sorted by code unit, absent
 * entries left out of objects and written as `null` in lists. Two values that
 * mean the same thing always give the same text, which is what the block
 * fingerprint hashes.
 */
export function stableStringify(value: unknown): string {
  return write(value) ?? 'null';
}

function write(value: unknown): string | undefined {
  switch (typeof value) {
    case 'string':
      return quote(value);
    case 'number':
      // Non-finite numbers have no JSON form; JSON itself writes them as null.
      return Number.isFinite(value) ? writeNumber(value) : 'null';
    case 'boolean':
      return value ? 'true' : 'false';
    case 'object':
      if (value === null) return 'null';
      if (Array.isArray(value)) return writeList(value);
      return writeObject(value as Record<string, unknown>);
    default:
      // undefined, functions, symbols, bigints: absent.
      return undefined;
  }
}

function writeNumber(value: number): string {
  if (Object.is(value, -0)) return '0';
  const text = String(value);
  return text.includes('e') ? expandExponent(value) : text;
}

/** Writes the shortest decimal form without an exponent (1e21 → "1000000000000000000000"). */
function expandExponent(value: number): string {
  const [mantissa, exponentText] = String(value).split('e');
  const exponent = Number(exponentText);
  const negative = mantissa.startsWith('-');
  const unsigned = negative ? mantissa.slice(1) : mantissa;
  const [whole, fraction = ''] = unsigned.split('.');
  const digits = whole + fraction;
  const point = whole.length + exponent;
  let text: string;
  if (point <= 0) text = '0.' + '0'.repeat(-point) + digits;
  else if (point >= digits.length) text = digits + '0'.repeat(point - digits.length);
  else text = digits.slice(0, point) + '.' + digits.slice(point);
  return negative ? '-' + text : text;
}

function writeList(list: readonly unknown[]): string {
  let out = '[';
  for (let i = 0; i < list.length; i++) {
    if (i > 0) out += ',';
    out += write(list[i]) ?? 'null';
  }
  return out + ']';
}

function writeObject(object: Record<string, unknown>): string {
  const keys = Object.keys(object).sort(compareCodeUnits);
  let out = '{';
  let first = true;
  for (const key of keys) {
    const item = write(object[key]);
    if (item === undefined) continue;
    if (!first) out += ',';
    first = false;
    out += quote(key) + ':' + item;
  }
  return out + '}';
}

function compareCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

const NEEDS_ESCAPE = /["\\\u0000-\u001f]/;
const ESCAPABLE = /["\\\u0000-\u001f]/g;
const SHORT_ESCAPES: Record<string, string> = {
  '"': '\\"',
  '\\': '\\\\',
  '\b': '\\b',
  '\f': '\\f',
  '\n': '\\n',
  '\r': '\\r',
  '\t': '\\t',
};

/** A JSON string literal that, unlike JSON.stringify, writes lone surrogates as themselves. */
export function quote(text: string): string {
  if (!NEEDS_ESCAPE.test(text)) return '"' + text + '"';
  return (
    '"' +
    text.replace(
      ESCAPABLE,
      (ch) => SHORT_ESCAPES[ch] ?? '\\u' + ch.charCodeAt(0).toString(16).padStart(4, '0'),
    ) +
    '"'
  );
}
