// Every committed replay played by the web build under node, drawn and with --no-raster, ends
// as tests/replays/manifest.txt says: the same summary line, state hash included, as the
// native build of the same recording.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { repo, gameFolder, readManifest } from './support.mjs';

const run = promisify(execFile);
const runner = path.join(repo, 'build/web-node/grandulo.js');

// A game folder as the manifest describes it: the built content, a fresh save, Attack held.
function replayFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'grandulo-web-replays-'));
  for (const folder of ['data', 'media', 'sound', 'music']) {
    fs.symlinkSync(path.join(gameFolder, folder), path.join(dir, folder));
  }
  fs.mkdirSync(path.join(dir, 'save'));
  fs.writeFileSync(path.join(dir, 'save/save.dat'), '0\r\n0\r\n');
  fs.writeFileSync(path.join(dir, 'attack.pad'), '10*999999999999\n');
  return dir;
}

const entries = readManifest();

test('the manifest lists the replays', () => {
  assert.ok(entries.length >= 14, `only ${entries.length} replays in the manifest`);
  for (const e of entries) assert.match(e.summary, /"stateHash":"[0-9a-f]{16}"/, e.name);
});

for (const { name, summary } of entries) {
  for (const raster of [false, true]) {
    test(`${name} ${raster ? 'drawn' : '--no-raster'} under node`, async () => {
      const dir = replayFolder();
      try {
        fs.copyFileSync(path.join(repo, 'tests/replays', name + '.rep'), path.join(dir, name + '.rep'));
        const args = [runner, '--headless', ...(raster ? [] : ['--no-raster']), '--pad', 'attack.pad',
                      name + '.rep'];
        const { stdout } = await run('node', args, { cwd: dir, maxBuffer: 1 << 20 });
        assert.equal(stdout.split('\n')[0], summary);
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });
  }
}
