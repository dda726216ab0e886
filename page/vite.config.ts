import { defineConfig, type Plugin } from 'vite';
import { readFileSync, readdirSync } from 'node:fs';

const pkg = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8'));

// Writes build-stamp.json next to index.html so the plug-in can tell which page it ships.
function buildStamp(): Plugin {
  return {
    name: 'vexilune-build-stamp',
    apply: 'build',
    generateBundle() {
      this.emitFile({
        type: 'asset',
        fileName: 'build-stamp.json',
        source: JSON.stringify({ version: pkg.version, builtAt: new Date().toISOString() }, null, 2) + '\n',
      });
    },
  };
}

// Copies the starter set of ISF scenes (scenes/*.fs with their .vs files and pictures) into the
// built page as plain files, with scenes/index.json listing them, so that a page update can bring
// new scenes without a new bundle.
function starterScenes(): Plugin {
  const folder = new URL('./scenes/', import.meta.url);
  return {
    name: 'vexilune-starter-scenes',
    apply: 'build',
    generateBundle() {
      const names = readdirSync(folder)
        .filter((name) => /\.(fs|vs|png|jpe?g)$/i.test(name))
        .sort();
      for (const name of names)
        this.emitFile({ type: 'asset', fileName: `scenes/${name}`, source: readFileSync(new URL(name, folder)) });
      this.emitFile({ type: 'asset', fileName: 'scenes/index.json', source: JSON.stringify(names, null, 2) + '\n' });
    },
  };
}

// The page is loaded from the plug-in's resource provider (juce://... or https://juce.backend/).
// Module scripts are fetched in CORS mode, which custom schemes do not always allow, so the
// bundle is emitted as one classic deferred script instead. A classic script takes the page's
// encoding, which WebKitGTK sets to windows-1252 for the provider's pages whatever the meta tag
// says, so the script is marked UTF-8 itself.
function classicScript(): Plugin {
  return {
    name: 'vexilune-classic-script',
    apply: 'build',
    enforce: 'post',
    transformIndexHtml: {
      order: 'post',
      handler(html) {
        return html
          .replace(/<script type="module" crossorigin src=/g, '<script defer charset="utf-8" src=')
          .replace(/<script type="module" src=/g, '<script defer charset="utf-8" src=')
          .replace(/<link rel="stylesheet" crossorigin href=/g, '<link rel="stylesheet" href=');
      },
    },
  };
}

export default defineConfig({
  base: './',
  define: { __PAGE_VERSION__: JSON.stringify(pkg.version) },
  plugins: [buildStamp(), starterScenes(), classicScript()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2020',
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    // one bundle on purpose (three.js included): no chunks to load from the resource provider
    chunkSizeWarningLimit: 1500,
    rollupOptions: {
      output: { format: 'iife' },
    },
  },
  test: {
    include: ['tests/**/*.test.ts'],
    environment: 'node',
  },
} as any);
