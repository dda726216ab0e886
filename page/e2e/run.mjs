// Runs the Chromium end-to-end tests with node's test runner (one file at a time: 2 cores).
import { spawnSync } from 'node:child_process';
import { readdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import { pageDir, distDir } from './harness.mjs';

if (!existsSync(path.join(distDir, 'index.html'))) {
  console.error('dist/index.html missing: run `npm run build` first');
  process.exit(1);
}
const files = readdirSync(path.join(pageDir, 'e2e'))
  .filter((f) => f.endsWith('.test.mjs'))
  .sort()
  .map((f) => path.join('e2e', f));
const r = spawnSync(process.execPath, ['--test', '--test-concurrency=1', '--test-reporter=spec', ...files], {
  cwd: pageDir,
  stdio: 'inherit',
});
process.exit(r.status ?? 1);
