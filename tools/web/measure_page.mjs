// Measures the page in Debian's chromium: loop passes a second from the page's own counter over
// 20 s of play, and the CPU the renderer process used meanwhile (from /proc). Run after
// make web:   node tools/web/measure_page.mjs [SECONDS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';
import { repo, serve, launch } from '../../tests/web/support.mjs';

const seconds = Number(process.argv[2] || 20);
const ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

// utime + stime of every chromium renderer process, in seconds.
function rendererCpu() {
  let total = 0;
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    let command;
    try { command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch { continue; }
    if (!command.includes('chrom') || !command.includes('--type=renderer')) continue;
    const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    total += (Number(fields[11]) + Number(fields[12])) / ticks;
  }
  return total;
}

const server = await serve(path.join(repo, 'build/web'));
const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'grandulo-measure-'));
const context = await launch(chromium, userData);
try {
  const page = context.pages()[0] || await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.Module && Module.passesShown > 0, null, { timeout: 30000 });
  const titleBytes = server.sent.bytes;
  // Into the first stage, walking right: the usual load of play.
  await page.keyboard.down('z');
  await page.waitForTimeout(100);
  await page.keyboard.up('z');
  await page.waitForTimeout(4000);
  await page.keyboard.down('ArrowRight');
  const passes0 = await page.evaluate(() => Module.passesShown);
  const cpu0 = rendererCpu();
  const wall0 = process.hrtime.bigint();
  await page.waitForTimeout(seconds * 1000);
  const passes1 = await page.evaluate(() => Module.passesShown);
  const cpu1 = rendererCpu();
  const wall = Number(process.hrtime.bigint() - wall0) / 1e9;
  await page.keyboard.up('ArrowRight');
  const rate = (passes1 - passes0) / wall;
  console.log(`bytes before the title: ${titleBytes}`);
  console.log(`passes: ${passes1 - passes0} in ${wall.toFixed(2)} s = ${rate.toFixed(2)} a second`);
  console.log(`renderer CPU: ${(cpu1 - cpu0).toFixed(2)} s = ${(100 * (cpu1 - cpu0) / wall).toFixed(1)}% of a core`);
} finally {
  await context.close();
  await server.close();
  fs.rmSync(userData, { recursive: true, force: true });
}
