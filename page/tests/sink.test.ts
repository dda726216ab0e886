import { describe, expect, it } from 'vitest';
import { BlobFile } from '../src/export/sink';

const bytes = (...v: number[]) => Uint8Array.from(v);

describe('BlobFile', () => {
  it('takes appends, overwrites inside and across the end, and gaps', async () => {
    const cases: [string, [number, number[]][], number[]][] = [
      [
        'appends',
        [
          [0, [1, 2]],
          [2, [3]],
        ],
        [1, 2, 3],
      ],
      [
        'a size filled in at the start',
        [
          [0, [0, 0, 0, 0]],
          [4, [9, 9]],
          [0, [7, 7]],
        ],
        [7, 7, 0, 0, 9, 9],
      ],
      [
        'inside',
        [
          [0, [1, 2, 3, 4, 5]],
          [2, [8]],
        ],
        [1, 2, 8, 4, 5],
      ],
      [
        'across the end',
        [
          [0, [1, 2, 3]],
          [2, [8, 9]],
        ],
        [1, 2, 8, 9],
      ],
      [
        'after a gap',
        [
          [0, [1]],
          [3, [4]],
        ],
        [1, 0, 0, 4],
      ],
    ];
    for (const [name, writes, want] of cases) {
      const file = new BlobFile();
      for (const [position, data] of writes) file.write(position, bytes(...data));
      const blob = file.toBlob('video/webm');
      expect(Array.from(new Uint8Array(await blob.arrayBuffer())), name).toEqual(want);
      expect(blob.type).toBe('video/webm');
    }
  });

  it('keeps its own copy of what it was given', async () => {
    const file = new BlobFile();
    const data = bytes(1, 2);
    file.write(0, data);
    data[0] = 9;
    expect(Array.from(new Uint8Array(await file.toBlob('').arrayBuffer()))).toEqual([1, 2]);
  });
});
