import { describe, expect, it } from 'vitest';
import { base64Of } from '../src/export/base64';

describe('base64Of', () => {
  it('matches the standard encoding for every padding and across its 32 kB steps', () => {
    let seed = 7;
    for (const length of [0, 1, 2, 3, 4, 0x8000 - 1, 0x8000, 0x8000 + 1, 100_003]) {
      const bytes = Uint8Array.from({ length }, () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24);
      let binary = '';
      for (const byte of bytes) binary += String.fromCharCode(byte);
      expect(base64Of(bytes), `${length} bytes`).toBe(btoa(binary));
    }
  });
});
