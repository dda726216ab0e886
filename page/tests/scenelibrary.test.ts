import { describe, expect, it } from 'vitest';
import { groupSceneFiles, MAX_IMAGE_BYTES, type SceneFile } from '../src/scenes/files';
import { MAX_USER_SCENES, SceneLibrary } from '../src/scenes/library';
import { SceneChoice } from '../src/core/scenechoice';
import { SlowSceneWatch, SLOW_FRAMES } from '../src/scenes/slowwatch';
import { chooseStyle } from '../src/core/blendschedule';
import { Director } from '../src/core/director';
import { ParamStore } from '../src/core/params';
import { describeFailure } from '../src/livepage';
import { ISFError } from '../src/isf/error';
import { MAX_SOURCE_BYTES } from '../src/isf/header';

const file = (name: string, text = '', size?: number): SceneFile => ({
  name,
  data: size === undefined ? new Blob([text]) : new Blob([new Uint8Array(size)]),
});
const GENERATOR = '/*{ "ISFVSN": "2" }*/\nvoid main() { gl_FragColor = vec4(1.0); }';
const FILTER =
  '/*{ "ISFVSN": "2", "INPUTS": [ { "NAME": "inputImage", "TYPE": "image" } ] }*/\nvoid main() { gl_FragColor = IMG_THIS_PIXEL(inputImage); }';

describe('scene files', () => {
  it('pairs each .fs with its .vs, keeps pictures, and refuses the rest with a reason', () => {
    const { scenes, pictures, problems } = groupSceneFiles([
      file('Glow.fs', GENERATOR),
      file('Glow.vs', 'void main() { isf_vertShaderInit(); }'),
      file('Plain.FS', GENERATOR),
      file('Lonely.vs', ''),
      file('logo.PNG', 'png'),
      file('notes.txt', 'hello'),
      file('Huge.fs', '', MAX_SOURCE_BYTES + 1),
      file('huge.jpg', '', MAX_IMAGE_BYTES + 1),
    ]);
    expect(scenes.map((s) => [s.fragment.name, s.vertex?.name])).toEqual([
      ['Glow.fs', 'Glow.vs'],
      ['Plain.FS', undefined],
    ]);
    expect([...pictures.keys()]).toEqual(['logo.PNG']);
    expect(problems.map((p) => p.file).sort()).toEqual(['Huge.fs', 'Lonely.vs', 'huge.jpg', 'notes.txt']);
    expect(problems.find((p) => p.file === 'Huge.fs')!.message).toMatch(/larger than 1 MiB/);
  });
});

describe('scene library', () => {
  it('adds scenes by role, reports a file that does not read with its line, replaces a re-import and tells its listeners', async () => {
    const library = new SceneLibrary();
    let changes = 0;
    library.subscribe(() => changes++);
    const broken = '/*{\n  "ISFVSN": "2",\n  "INPUTS": [ { "NAME": "x", "TYPE": "wobble" } ]\n}*/\nvoid main() {}';
    const result = await library.add('user', [
      file('A.fs', GENERATOR),
      file('Fx.fs', FILTER),
      file('Broken.fs', broken),
    ]);
    expect(result.added.map((e) => e.id)).toEqual(['user/A.fs', 'user/Fx.fs']);
    expect(result.problems).toEqual([{ file: 'Broken.fs', message: expect.stringMatching(/wobble/), line: 3 }]);
    expect(library.list('generator').map((e) => e.name)).toEqual(['A']);
    expect(library.list('filter').map((e) => e.name)).toEqual(['Fx']);
    expect(changes).toBe(1);

    await library.add('user', [file('A.fs', FILTER)]);
    expect(library.get('user/A.fs')!.role).toBe('filter');
    library.remove('user/A.fs');
    expect(library.get('user/A.fs')).toBeUndefined();
    expect(changes).toBe(3);
  });

  it('refuses a picture the header imports but that was not given, and more user scenes than the limit', async () => {
    const library = new SceneLibrary();
    const importing =
      '/*{ "ISFVSN": "2", "IMPORTED": { "logo": { "PATH": "pics/logo.png" } } }*/\nvoid main() { gl_FragColor = IMG_NORM_PIXEL(logo, isf_FragNormCoord); }';
    const { problems } = await library.add('user', [file('Stamp.fs', importing)]);
    expect(problems[0].message).toMatch(/pics\/logo\.png.*not given/);

    const many = Array.from({ length: MAX_USER_SCENES + 2 }, (_, i) => file(`S${i}.fs`, GENERATOR));
    const result = await library.add('user', many);
    expect(result.added).toHaveLength(MAX_USER_SCENES);
    expect(result.problems).toHaveLength(2);
    expect((await library.add('starter', [file('More.fs', GENERATOR)])).added).toHaveLength(1);
  });
});

describe('choosing library scenes', () => {
  it('a failing scene goes back to the one chosen before it, or to the mode', () => {
    const choice = new SceneChoice();
    choice.choose('user/A.fs');
    choice.choose('user/B.fs');
    expect(choice.fail('user/A.fs')).toBe(false);
    expect(choice.fail('user/B.fs')).toBe(true);
    expect(choice.scene).toBe(null); // A failed before, so not back to it
    choice.choose('user/C.fs');
    expect(choice.fail('user/C.fs')).toBe(true);
    expect(choice.scene).toBe(null);
  });

  it('the director draws the chosen scene, cuts back when it fails, and a host mode change wins', () => {
    const store = new ParamStore();
    const director = new Director(store, 3);
    const bands = { bass: 0.5, mid: 0.5, high: 0.5, level: 0.5 };
    let now = 0;
    const step = () => director.step(1 / 60, (now += 1000 / 60), bands);
    step();
    director.chooseScene('user/A.fs');
    const blending = Array.from({ length: 40 }, step);
    expect(blending[blending.length - 1].scene).toBe('user/A.fs');
    director.failScene('user/A.fs');
    expect(step()).toMatchObject({ scene: 0, blend: null });
    director.chooseScene('user/B.fs');
    director.reset(3);
    expect(step().scene).toBe('user/B.fs'); // a reset (an export) keeps the choice
    store.set('mode', 9, 'host');
    expect(director.scene).toBe(9);
  });

  it('changes between scenes take a style from the pool; neighbouring variants still crossfade', () => {
    const random = () => 0.99;
    expect(chooseStyle('user/A.fs', 4, random, ['user/Iris.fs'])).toBe('user/Iris.fs');
    expect(chooseStyle(4, 5, random, ['user/Iris.fs'])).toBe('crossfade');
    expect(chooseStyle(4, 30, random, ['wipe', 'user/Iris.fs'])).toBe('user/Iris.fs');
    expect(chooseStyle(4, 30, random, [])).toBe('crossfade');
  });
});

describe('dropping library scenes', () => {
  it('only a run of slow frames while watched drops a scene', () => {
    const watch = new SlowSceneWatch();
    const run = (frames: number, ms: number, watched = true) =>
      Array.from({ length: frames }, () => watch.frame(ms, watched)).some(Boolean);
    expect(run(SLOW_FRAMES - 1, 80)).toBe(false);
    expect(run(1, 30)).toBe(false); // one good frame starts the count again
    expect(run(SLOW_FRAMES - 1, 80)).toBe(false);
    expect(run(SLOW_FRAMES, 80, false)).toBe(false);
    expect(run(SLOW_FRAMES, 80)).toBe(true);
  });

  it('says where in the user file a failure is', () => {
    expect(describeFailure(new ISFError("'glwo' : undeclared identifier", 13, 'fragment'))).toBe(
      "line 13: 'glwo' : undeclared identifier",
    );
    expect(describeFailure(new ISFError('no', 5, 'vertex'))).toBe('vertex shader, line 5: no');
    expect(describeFailure(new ISFError('the shaders do not link'))).toBe('the shaders do not link');
    expect(describeFailure('lost')).toBe('lost');
  });
});
