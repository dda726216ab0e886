import { describe, expect, it } from 'vitest';
import { chooseFormat, videoBitrate, videoCodecStrings } from '../src/core/exportformat';

/** An encoder table as a browser would answer it, recording the order of the questions. */
function support(audio: string[], video: (codec: string) => boolean) {
  const asked: string[] = [];
  return {
    asked,
    support: {
      audio: async (codec: string) => (asked.push('audio ' + codec), audio.includes(codec)),
      video: async (codec: string) => (asked.push('video ' + codec), video(codec)),
    },
  };
}

describe('export format', () => {
  it('picks by what the encoders support', async () => {
    const cases: [string, string[], (c: string) => boolean, string | null][] = [
      ['H.264 with AAC', ['mp4a.40.2', 'opus'], () => true, 'mp4 avc1.64002a mp4a.40.2'],
      ['Chromium: H.264 but no AAC', ['opus'], () => true, 'mp4 avc1.64002a opus'],
      ['only baseline H.264', ['opus'], (c) => c.startsWith('avc1.42') || c === 'vp8', 'mp4 avc1.42e02a opus'],
      ['WebKitGTK: VP8, VP9, Opus', ['opus'], (c) => c.startsWith('vp'), 'webm vp09.00.41.08 opus'],
      ['VP8 only', ['opus'], (c) => c === 'vp8', 'webm vp8 opus'],
      ['AAC only and no H.264', ['mp4a.40.2'], (c) => c === 'vp8', null],
      ['no audio encoder', [], () => true, null],
      ['no video encoder', ['opus', 'mp4a.40.2'], () => false, null],
    ];
    for (const [name, audio, video, want] of cases) {
      const format = await chooseFormat(support(audio, video).support, 1280, 720, 30);
      expect(format && `${format.container} ${format.video.config} ${format.audio.config}`, name).toBe(want);
    }
  });

  it('asks about audio encoders before any video encoder', async () => {
    const { asked, support: s } = support(['opus'], (c) => c === 'vp8');
    await chooseFormat(s, 1920, 1080, 60);
    const firstVideo = asked.findIndex((q) => q.startsWith('video'));
    expect(firstVideo).toBeGreaterThan(0);
    expect(asked.slice(firstVideo).every((q) => q.startsWith('video'))).toBe(true);
  });

  it('raises the codec level with the picture rate', () => {
    expect(videoCodecStrings('avc', 1280, 720, 30)[0]).toBe('avc1.64002a');
    expect(videoCodecStrings('avc', 1920, 1080, 60)[0]).toBe('avc1.64002a');
    expect(videoCodecStrings('avc', 3840, 2160, 30)[0]).toBe('avc1.640033');
    expect(videoCodecStrings('avc', 3840, 2160, 60)[0]).toBe('avc1.640034');
    expect(videoCodecStrings('vp9', 3840, 2160, 30)).toEqual(['vp09.00.51.08']);
    expect(videoBitrate(1920, 1080, 60)).toBeGreaterThan(videoBitrate(1920, 1080, 30));
  });
});
