// Shared helpers: start the static server as a child process and launch Debian's Chromium.
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { existsSync, readFileSync } from 'node:fs';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

export const pageDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const distDir = path.join(pageDir, 'dist');

const contractDir = path.join(pageDir, '..', 'contract');

/** The names on window through which the plug-in and the page talk, as both sides read them. */
export const GLOBALS = JSON.parse(readFileSync(path.join(contractDir, 'page.json'), 'utf8')).globals;

/** The script that the plug-in runs before the page's own, as the plug-in builds it. */
export function pluginUserScript(standalone) {
  const script = readFileSync(path.join(contractDir, 'userscript.js'), 'utf8').trim();
  return `(${script})(${JSON.stringify(GLOBALS)},${standalone});`;
}

/**
 * Gives the page's scripts, and the tests' own scripts in it, `window.__contract`: the contract's
 * names by role (`window[__contract.queue]`). Call before any other init script.
 */
export async function nameContractGlobals(page) {
  await page.addInitScript((names) => {
    window.__contract = names;
  }, GLOBALS);
}

/**
 * Vite's dev server over the page's sources on 127.0.0.1, for the test pages that are never built
 * into dist/ (e2e/isf/, e2e/standalone/). `port` is where it listens; `close()` stops it.
 */
export async function startSourceServer() {
  const { createServer } = await import('vite');
  const server = await createServer({
    configFile: false,
    root: pageDir,
    logLevel: 'error',
    server: { host: '127.0.0.1', port: 0, hmr: false, watch: null },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  await server.listen();
  return { port: server.httpServer.address().port, close: () => server.close() };
}

export function findChromium() {
  for (const p of [process.env.CHROMIUM_PATH, '/usr/bin/chromium', '/usr/bin/chromium-browser'])
    if (p && existsSync(p)) return p;
  throw new Error('Chromium not found (set CHROMIUM_PATH or install Debian package chromium)');
}

export async function startServer(root = distDir) {
  const child = spawn(process.execPath, [path.join(pageDir, 'e2e', 'server.mjs'), root, '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const killChild = () => child.kill('SIGTERM');
  process.once('exit', killChild);
  const port = await new Promise((resolve, reject) => {
    let buf = '';
    const timer = setTimeout(() => reject(new Error('server did not start')), 10000);
    child.stdout.on('data', (d) => {
      buf += d;
      const m = /LISTENING (\d+)/.exec(buf);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    child.on('exit', (code) => reject(new Error('server exited ' + code)));
  });
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    stop: () =>
      new Promise((r) => {
        child.once('exit', r);
        child.kill('SIGTERM');
      }),
  };
}

export async function launch({ webgl = true, softwareCompositing = false } = {}) {
  const args = [
    '--headless',
    '--no-sandbox',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--disable-extensions',
    '--mute-audio',
    '--autoplay-policy=no-user-gesture-required',
  ];
  if (webgl) args.push('--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist');
  if (softwareCompositing) args.push('--disable-gpu-compositing');
  return chromium.launch({ executablePath: findChromium(), headless: true, args });
}

/**
 * A local HTTP server for `root` and one Chromium, started before the tests of the file that
 * calls this and stopped after them: the tests read them from the returned object.
 */
export function serveAndLaunch(root = pageDir) {
  const local = { server: null, browser: null };
  before(async () => {
    local.server = await startServer(root);
    local.browser = await launch();
  });
  after(async () => {
    await local.browser?.close();
    await local.server?.stop();
  });
  return local;
}

/** Synthetic spectrum used everywhere: a kick, some mids and hats, deterministic. */
export function syntheticSpectrum(phase = 0) {
  const a = new Array(512);
  for (let k = 0; k < 512; k++) {
    const kick = 230 * Math.exp(-Math.pow((k - 2) / 2.5, 2));
    const mid = 150 * Math.exp(-Math.pow((k - 30 - 8 * Math.sin(phase)) / 14, 2));
    const hat = 110 * Math.exp(-Math.pow((k - 200) / 40, 2));
    const floor = Math.max(0, 90 - k * 0.15);
    a[k] = Math.round(Math.min(255, Math.max(kick, mid, hat, floor) + 10 * Math.sin(k * 0.7 + phase)));
  }
  return a;
}
