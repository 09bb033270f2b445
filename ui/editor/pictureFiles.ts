// Which pasted, dropped or named files are pictures, and the extension a
// picture's bytes are sent with (the host names the saved file after the
// format it recognises in the bytes, whatever this says).

const PICTURE_PATH = /\.(?:png|jpe?g|gif|webp|bmp|avif)$/i;

/** True for a path whose name ends in a picture extension. */
export function isPicturePath(path: string): boolean {
  return PICTURE_PATH.test(path);
}

export function extensionForType(type: string): string {
  const lower = type.toLowerCase();
  if (lower.includes('jpeg') || lower.includes('jpg')) return 'jpg';
  for (const name of ['gif', 'webp', 'bmp']) if (lower.includes(name)) return name;
  return 'png';
}

/** The picture files a paste or drop carries (files whose type starts with "image/"). */
export function pictureFilesOf(data: DataTransfer | null): File[] {
  if (!data) return [];
  const files: File[] = [];
  for (const item of Array.from(data.items ?? [])) {
    if (item.kind !== 'file' || !item.type.startsWith('image/')) continue;
    const file = item.getAsFile();
    if (file) files.push(file);
  }
  if (files.length === 0) {
    for (const file of Array.from(data.files ?? [])) if (file.type.startsWith('image/')) files.push(file);
  }
  return files;
}

/** True when the clipboard offers text the editor pastes itself. */
export function offersText(data: DataTransfer | null): boolean {
  const types = Array.from(data?.types ?? []);
  return types.includes('text/plain') || types.includes('text/html');
}
