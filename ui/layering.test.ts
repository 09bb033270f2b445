import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';

// Which page folders a folder's code may not import: dependencies run from
// the shell towards the editor, the renderers, the codec and the host.
const FORBIDDEN: Record<string, string[]> = {
  codec: ['actions', 'dialogs', 'editor', 'host', 'nodeviews', 'panels', 'render', 'shell'],
  host: ['actions', 'dialogs', 'editor', 'nodeviews', 'panels', 'render', 'shell'],
  render: ['actions', 'dialogs', 'editor', 'nodeviews', 'panels', 'shell'],
  editor: ['actions', 'dialogs', 'nodeviews', 'panels', 'shell'],
};

const root = import.meta.dirname;

function sources(folder: string): string[] {
  return readdirSync(join(root, folder), { recursive: true, encoding: 'utf8' })
    .filter((name) => /\.(ts|svelte)$/.test(name))
    .map((name) => join(folder, name));
}

function importedFolders(file: string): string[] {
  const text = readFileSync(join(root, file), 'utf8');
  const specifiers = [...text.matchAll(/\bfrom\s+'(\.[^']*)'|\bimport\(\s*'(\.[^']*)'\s*\)/g)].map((m) => m[1] ?? m[2]);
  return specifiers.map((specifier) => relative(root, join(root, file, '..', specifier)).split(/[\\/]/)[0]);
}

describe('page layering', () => {
  it.each(Object.entries(FORBIDDEN))('%s imports none of the folders above it', (folder, forbidden) => {
    const offending = sources(folder).flatMap((file) =>
      importedFolders(file)
        .filter((target) => forbidden.includes(target))
        .map((target) => `${file} → ${target}/`),
    );
    expect(offending).toEqual([]);
  });
});
