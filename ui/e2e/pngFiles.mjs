// Pictures for tests: PNG files written by ImageMagick, and a PNG offered on
// the clipboard as a program that copied a picture would.
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';

/** A PNG of `width` × `height` written by ImageMagick. */
export function writePng(file, width, height, colour = 'tomato') {
  mkdirSync(path.dirname(file), { recursive: true });
  const run = spawnSync('convert', ['-size', `${width}x${height}`, `xc:${colour}`, `png:${file}`], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`convert failed: ${run.stderr}`);
  return file;
}

/** Puts `file` on the clipboard as a PNG; answers the stop. */
export function offerClipboardPng(file) {
  // xclip keeps serving the selection until it is ended or another program takes it.
  const xclip = spawn('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-i', file], { stdio: 'ignore' });
  return () => xclip.kill();
}
