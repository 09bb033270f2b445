import { blockHash } from '../read/blockHash';
import type { JsonNode } from '../types';
import { type JsonObject, textAttribute } from './nodeAccess';

/**
 * The block's stored source when it may be written back unchanged: the source
 * is non-empty text and the block's fingerprint still equals the stored one.
 * Null otherwise, including when the block cannot even be fingerprinted.
 */
export function reusableSource(block: JsonObject): string | null {
  const source = textAttribute(block, 'source');
  const storedHash = textAttribute(block, 'sourceHash');
  if (!source || storedHash === null) return null;
  try {
    return blockHash(block as unknown as JsonNode) === storedHash ? source : null;
  } catch {
    return null;
  }
}
