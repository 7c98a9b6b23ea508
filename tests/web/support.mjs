// What the web tests share: where the repository and the native build's game folder are, and
// the committed replays' manifest.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The native build whose content the web build was made from (make test: the sanitizer build).
export const nativeBuild = path.resolve(repo, process.env.GRANDULO_NATIVE_BUILD || 'build/asan');
export const gameFolder = path.join(nativeBuild, 'game');

// [{name, summary}] in the manifest's order.
export function readManifest() {
  const entries = [];
  const text = fs.readFileSync(path.join(repo, 'tests/replays/manifest.txt'), 'utf8');
  for (const line of text.split('\n')) {
    const words = line.split(/\s+/);
    if (words[0] === 'replay') entries.push({ name: words[1], summary: '' });
    else if (words[0] === 'summary' && entries.length > 0) {
      entries[entries.length - 1].summary = line.slice(line.indexOf('{'));
    }
  }
  return entries;
}

import http from 'node:http';
import { execFileSync } from 'node:child_process';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.mp3': 'audio/mpeg',
};

// A static server of `root` on 127.0.0.1 (a free port) that counts the bytes it sends; paths
// under /extra/ come from `extra` instead (the native pictures a test compares with).
export async function serve(root, extra = null) {
  const sent = { bytes: 0, files: [] };
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let name = url.pathname === '/' ? '/index.html' : decodeURIComponent(url.pathname);
    let base = root;
    if (extra && name.startsWith('/extra/')) {
      base = extra;
      name = name.slice('/extra'.length);
    }
    const file = path.join(base, path.normalize(name));
    if (!file.startsWith(base) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const body = fs.readFileSync(file);
    if (base === root) {
      sent.bytes += body.length;
      sent.files.push(name);
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                              'Content-Length': body.length, 'Cache-Control': 'no-store' });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, sent, close: () => new Promise((r) => server.close(r)) };
}

// Debian's chromium (or CHROMIUM), found on PATH; the flags keep it off the network.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
    .toString().trim();
}

export async function launch(chromium, userDataDir) {
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath(),
    headless: true,
    viewport: { width: 960, height: 760 },
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}
