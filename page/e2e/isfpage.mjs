// The ISF runtime's test page (e2e/isf/), served from the sources by Vite's dev server on
// 127.0.0.1 and opened in Debian's Chromium, for the tests and benchmarks that run ISF files.
import { launch, startSourceServer } from './harness.mjs';

/**
 * Opens the page. `call(fn, ...args)` runs one of its `window.isfTest` functions with plain data;
 * `problems` collects the page's errors, failed requests and console errors; `close()` ends it all.
 */
export async function openISFPage() {
  const vite = await startSourceServer();
  let browser;
  try {
    const { port } = vite;
    browser = await launch();
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
    page.on('response', (r) => r.status() >= 400 && problems.push(`http ${r.status()}: ${r.url()}`));
    await page.goto(`http://127.0.0.1:${port}/e2e/isf/index.html`);
    await page.waitForFunction(() => window.isfTest, null, { timeout: 120_000 });
    const call = (fn, ...args) => page.evaluate(([fn, args]) => window.isfTest[fn](...args), [fn, args]);
    const close = async () => {
      await browser.close();
      await vite.close();
    };
    return { call, problems, close };
  } catch (e) {
    await browser?.close();
    await vite.close();
    throw e;
  }
}
