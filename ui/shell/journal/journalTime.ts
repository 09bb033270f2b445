// How the time of a journal is shown: local date and time to the second.

const two = (n: number) => String(n).padStart(2, '0');

/** "2026-12-13 23:50:01" in the local time zone. */
export function journalTime(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}
