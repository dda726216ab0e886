import { describe, expect, it } from 'vitest';
import * as THREE from 'three';
import { FAMILY_REGISTRY, checkRegistry, createScene, type FamilyEntry } from '../src/render/registry';
import { MODES } from '../src/core/modes';
import type { Scene } from '../src/render/scene';

describe('scene registry', () => {
  it('holds every family of the mode table with its variants, named as the mode table names them', () => {
    expect(() => checkRegistry()).not.toThrow();
  });

  const { swarm, ...withoutSwarm } = FAMILY_REGISTRY;
  it.each<[string, Record<string, FamilyEntry>, RegExp]>([
    ['a family is missing', withoutSwarm, /missing \[swarm\]/],
    ['an unknown family', { ...FAMILY_REGISTRY, sparkle: swarm }, /unknown \[sparkle\]/],
    [
      'a variant is missing',
      {
        ...FAMILY_REGISTRY,
        rings: { ...FAMILY_REGISTRY.rings, variants: FAMILY_REGISTRY.rings.variants.slice(0, 3) as never },
      },
      /rings: 3 variants/,
    ],
    [
      'variants are out of order',
      {
        ...FAMILY_REGISTRY,
        bars: { ...FAMILY_REGISTRY.bars, variants: [...FAMILY_REGISTRY.bars.variants].reverse() },
      },
      /bars: variant 0 is Arc Bars, the mode table names Skyline/,
    ],
  ])('refuses a registry where %s', (_case, registry, message) => {
    expect(() => checkRegistry(registry)).toThrow(message);
  });

  it('builds whatever scene an entry makes, a family or not', () => {
    const spectrum = new THREE.DataTexture(new Uint8Array(4), 1, 1);
    const made: { name: string; seed: number }[] = [];
    const plain = (variant: { name: string }, seed: number): Scene => {
      made.push({ name: variant.name, seed });
      return {
        scene: new THREE.Scene(),
        camera: new THREE.PerspectiveCamera(),
        wantsStars: false,
        feedback: 'off',
        setAspect: () => {},
        update: () => {},
        dispose: () => {},
      };
    };
    const field: FamilyEntry = { variants: FAMILY_REGISTRY.field.variants, create: (v, r) => plain(v, r.seed) };
    const registry = { ...FAMILY_REGISTRY, field };
    expect(() => checkRegistry(registry)).not.toThrow();
    const mode = MODES.find((m) => m.familyId === 'field' && m.variant === 1)!;
    const scene = createScene(mode.index, spectrum, registry);
    expect(scene.feedback).toBe('off');
    expect(made).toEqual([{ name: mode.name, seed: 1000 + mode.index * 17 }]);
  });

  it('builds every mode as its own scene, the same way each time', () => {
    const spectrum = new THREE.DataTexture(new Uint8Array(4), 1, 1);
    /** type, vertex count and instance count of everything drawable in the scene of `mode` */
    const inventory = (mode: number) => {
      const objects: string[] = [];
      createScene(mode, spectrum).scene.traverse((o) => {
        const geometry = (o as THREE.Mesh).geometry as THREE.BufferGeometry | undefined;
        if (geometry)
          objects.push(
            `${o.type}:${geometry.attributes.position.count}/${geometry.index?.count ?? 0}x${(o as THREE.InstancedMesh).count ?? 1}`,
          );
      });
      return objects;
    };
    const shapes = MODES.map((m) => {
      const objects = inventory(m.index);
      expect(objects.length, m.name).toBeGreaterThan(0);
      expect(inventory(m.index)).toEqual(objects);
      return objects.join(' ');
    });
    // variants differ in what they are built from, not only in colour
    for (let family = 0; family < 12; family++) {
      const variants = shapes.slice(family * 4, family * 4 + 4);
      if (MODES[family * 4].familyId === 'field') continue; // one quad each: the shader differs
      expect(new Set(variants).size, MODES[family * 4].familyName).toBe(4);
    }
  });
});
