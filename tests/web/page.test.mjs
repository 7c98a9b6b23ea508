// The page in Debian's chromium, served from 127.0.0.1: the title shows within its first 3 MB,
// the first key starts the sound and the stage's music (fetched then, looping),
// keys start a game and move the hero, the canvas equals the native headless picture of the
// same key presses pass for pass (on the virtual clock of ?virtual), a saved replay is offered
// as a download byte for byte as the native game writes it, and the player's files survive a
// reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { repo, nativeBuild, gameFolder, serve, launch } from './support.mjs';

const page_root = path.join(repo, 'build/web');
const native = path.join(nativeBuild, 'game/grandulo');

// Pad bits and the keys that make them (the page maps keys as the desktop does).
const keyOfBit = { 0x01: 'ArrowDown', 0x02: 'ArrowLeft', 0x04: 'ArrowRight', 0x08: 'ArrowUp',
                   0x10: 'z', 0x20: 'x', 0x40: 'c', 0x80: 'a' };

// From the title: start a game, walk right swinging the sword (an enemy falls: 100 points),
// pause, give up (the high score is saved), save the replay, and back at the title once the
// notice naming the replay's file (a path of its own on each side) has gone.
const script = [[0, 60], [0x10, 2], [0, 200]];
for (let i = 0; i < 40; ++i) script.push([0x14, 4], [0x04, 4]);
script.push([0, 180], [0x80, 2], [0, 10], [0x01, 2], [0, 5], [0x10, 2], [0, 60], [0, 20],
            [0x10, 2], [0, 100], [0, 320]);
const scriptPasses = script.reduce((sum, [, count]) => sum + count, 0);
// The title, the stage card, the walk, the enemy beaten, the pause menu, the title again.
const shots = [30, 150, 300, 500, 700, scriptPasses];

let work;
let server;

// Runs the native headless game in `folder` on the script: its summary line.
function nativeRun(folder, frames, shotPasses) {
  const pad = script.map(([bits, count]) => `${bits.toString(16)}*${count}`).join('\n') + '\n';
  fs.writeFileSync(path.join(folder, 'play.pad'), pad);
  const args = ['--headless', '--pad', 'play.pad', '--frames', String(frames)];
  for (const pass of shotPasses) args.push('--shot', `${pass}:shot-${pass}.png`);
  const out = execFileSync(native, args, {
    cwd: folder, env: { ...process.env, GRANDULO_PIXEL_FONT: '1', ASAN_OPTIONS: 'detect_leaks=0' },
  }).toString();
  return JSON.parse(out.trim().split('\n').pop());
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'grandulo-web-page-'));
  // A game folder with an empty save folder: the same fresh start as a first visit.
  for (const folder of ['data', 'media', 'sound', 'music']) {
    fs.symlinkSync(path.join(gameFolder, folder), path.join(work, folder));
  }
  fs.mkdirSync(path.join(work, 'save'));
  server = await serve(page_root, work);
});

after(async () => {
  await server?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

async function openPage(userData, query = '') {
  const context = await launch(chromium, userData);
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(server.url + query);
  await page.waitForFunction(() => window.Module && Module.started === true, null, { timeout: 30000 });
  return { context, page, errors };
}

// Pixels of the canvas that differ from the native PNG served under /extra/.
async function differingPixels(page, shot) {
  return page.evaluate(async (src) => {
    const picture = new Image();
    picture.src = src;
    await picture.decode();
    const scratch = document.createElement('canvas');
    scratch.width = 320;
    scratch.height = 240;
    const context = scratch.getContext('2d');
    context.drawImage(picture, 0, 0);
    const want = context.getImageData(0, 0, 320, 240).data;
    const got = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 240).data;
    let count = 0;
    let first = null;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) {
        if (first === null) first = { x: (i / 4) % 320, y: Math.floor(i / 4 / 320) };
        ++count;
      }
    }
    return { count, first };
  }, `/extra/${shot}`);
}

test('the title shows after at most 3 MB, a key leaves it and starts the sound', async () => {
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'grandulo-chromium-'));
  const { context, page, errors } = await openPage(userData);
  try {
    await page.waitForFunction(() => Module.passesShown > 0);
    const bytes = server.sent.bytes;
    assert.ok(bytes <= 3 * 1024 * 1024, `${bytes} bytes before the title`);
    assert.ok(!server.sent.files.some((f) => f.startsWith('/music/')), 'music came before the title');
    const title = await page.evaluate(() => document.getElementById('screen').toDataURL());
    assert.equal(await page.evaluate(() => GR.audio), null, 'sound before any key');
    // The live clock runs the passes; Z starts a game, so the picture leaves the title.
    await page.keyboard.down('z');
    await page.waitForTimeout(200);
    await page.keyboard.up('z');
    await page.waitForFunction((before) =>
      document.getElementById('screen').toDataURL() !== before, title, { timeout: 10000 });
    // The key started Web Audio, and the stage's music was fetched, decoded and is playing.
    await page.waitForFunction(() => GR.music && GR.music.voice && GR.voices[GR.music.voice],
      null, { timeout: 20000 });
    const sound = await page.evaluate(() => ({
      state: GR.audio.state,
      music: GR.sounds[GR.music.handle].path,
      loops: GR.voices[GR.music.voice].node.loop,
      hint: document.getElementById('sound-hint').textContent,
    }));
    assert.equal(sound.state, 'running');
    assert.match(sound.music, /\/music\/\w+\.mp3$/);
    assert.equal(sound.loops, true);
    assert.equal(sound.hint, 'sound on');
    assert.ok(server.sent.files.includes('/music/' + sound.music.split('/').pop()));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    fs.rmSync(userData, { recursive: true, force: true });
  }
});

test('keys play as the native game plays the same pad script, and saves survive a reload', async () => {
  // The native pictures and what the run ends with; then where the hero has got to.
  const summary = nativeRun(work, scriptPasses, shots);
  assert.equal(summary.hiScore, 100, 'the script no longer scores: choose another');
  assert.equal(summary.scene, 0, 'the script no longer ends at the title');
  const walked = nativeRun(fs.mkdtempSync(path.join(work, 'walk-')), 500, []);
  const started = nativeRun(fs.mkdtempSync(path.join(work, 'start-')), 263, []);
  assert.ok(walked.hero.x > started.hero.x + 100, `the hero stays at ${walked.hero.x}`);
  const nativeReplay = fs.readFileSync(path.join(work, '0.rep'));
  const nativeSave = fs.readFileSync(path.join(work, 'save/save.dat'), 'latin1');

  const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'grandulo-chromium-'));
  let { context, page, errors } = await openPage(userData, '?virtual');
  try {
    const download = page.waitForEvent('download', { timeout: 60000 });
    let pass = 0;
    let held = 0;
    let shot = 0;
    for (const [bits, count] of script) {
      for (const bit of Object.keys(keyOfBit).map(Number)) {
        if ((bits & bit) && !(held & bit)) await page.keyboard.down(keyOfBit[bit]);
        if (!(bits & bit) && (held & bit)) await page.keyboard.up(keyOfBit[bit]);
      }
      held = bits;
      let left = count;
      while (left > 0) {
        const step = shot < shots.length ? Math.min(left, shots[shot] - pass) : left;
        pass = await page.evaluate((n) => Module.runPasses(n), step);
        left -= step;
        if (shot < shots.length && pass === shots[shot]) {
          const difference = await differingPixels(page, `shot-${pass}.png`);
          assert.equal(difference.count, 0,
            `pass ${pass}: ${difference.count} pixels differ, first at ${JSON.stringify(difference.first)}`);
          ++shot;
        }
      }
    }
    assert.equal(shot, shots.length);
    // The replay the game saved comes down as the file the native game wrote.
    const file = await download;
    assert.equal(file.suggestedFilename(), '0.rep');
    assert.deepEqual(fs.readFileSync(await file.path()), nativeReplay);
    await page.evaluate(() => Module.keepPlayerFiles());
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }

  // Another visit of the same browser profile: the high score and the replay are still there,
  // and the title is the native title over that save.
  ({ context, page, errors } = await openPage(userData, '?virtual'));
  try {
    const kept = await page.evaluate(() => ({
      save: new TextDecoder('latin1').decode(FS.readFile('/player/save/save.dat')),
      replay: FS.readFile('/player/0.rep').length,
    }));
    assert.equal(kept.save, nativeSave);
    assert.match(kept.save, /^100\r\n/);
    assert.equal(kept.replay, nativeReplay.length);
    const again = fs.mkdtempSync(path.join(work, 'again-'));
    fs.mkdirSync(path.join(again, 'save'));
    fs.writeFileSync(path.join(again, 'save/save.dat'), nativeSave, 'latin1');
    for (const folder of ['data', 'media', 'sound', 'music']) {
      fs.symlinkSync(path.join(gameFolder, folder), path.join(again, folder));
    }
    nativeRun(again, 30, [30]);
    fs.copyFileSync(path.join(again, 'shot-30.png'), path.join(work, 'again-30.png'));
    assert.equal(await page.evaluate(() => Module.runPasses(30)), 30);
    const difference = await differingPixels(page, 'again-30.png');
    assert.equal(difference.count, 0, `title after the reload: ${difference.count} pixels differ`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    fs.rmSync(userData, { recursive: true, force: true });
  }
});

test('a replay picked or dropped on the page is kept and played as from the command line', async () => {
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'grandulo-chromium-'));
  let { context, page, errors } = await openPage(userData, '?virtual');
  try {
    const title = await page.evaluate(() => {
      Module.runPasses(30);
      return document.getElementById('screen').toDataURL();
    });
    const replay = path.join(repo, 'tests/replays/stage1.rep');
    await page.setInputFiles('#replay-file', replay);
    await page.waitForURL(/replay=stage1\.rep/, { timeout: 20000 });
    await page.waitForFunction(() => window.Module && Module.started === true, null, { timeout: 30000 });
    const opened = await page.evaluate(() => ({
      args: Module.arguments,
      bytes: Array.from(FS.readFile('/player/replays/stage1.rep')),
    }));
    assert.deepEqual(opened.args, ['/player/replays/stage1.rep']);
    assert.deepEqual(Buffer.from(opened.bytes), fs.readFileSync(replay));
    // The playback runs: past the stage card, the picture is the stage, not the title.
    await page.evaluate(() => Module.runPasses(400));
    const shown = await page.evaluate(() => document.getElementById('screen').toDataURL());
    assert.notEqual(shown, title);
    // A replay dropped on the picture is opened the same way.
    const dropped = fs.readFileSync(path.join(repo, 'tests/replays/stage2.rep'));
    const transfer = await page.evaluateHandle((bytes) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], 'stage2.rep'));
      return data;
    }, Array.from(dropped));
    await page.dispatchEvent('#screen', 'drop', { dataTransfer: transfer });
    await page.waitForURL(/replay=stage2\.rep/, { timeout: 20000 });
    await page.waitForFunction(() => window.Module && Module.started === true, null, { timeout: 30000 });
    const kept = await page.evaluate(() => ({
      args: Module.arguments,
      first: FS.readFile('/player/replays/stage1.rep').length,
      second: Array.from(FS.readFile('/player/replays/stage2.rep')),
    }));
    assert.deepEqual(kept.args, ['/player/replays/stage2.rep']);
    assert.equal(kept.first, fs.statSync(replay).size);
    assert.deepEqual(Buffer.from(kept.second), dropped);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    fs.rmSync(userData, { recursive: true, force: true });
  }
});
