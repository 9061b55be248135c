// A static server for build-web/ on 127.0.0.1, for local use and the browser
// tests: `node web/serve.mjs DIR [PORT]`; port 0 (the default) takes a free
// one. It prints the address it serves on its first line.
import { open, realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

// The policy of the page's own meta tag (web/page/index.html), sent with
// every file: a worker and the service worker take theirs from the header
// alone.
export const CONTENT_SECURITY_POLICY = "default-src 'self'; script-src 'self' " +
  "'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data:; connect-src 'self'; " +
  "worker-src 'self'";

const HEADERS = {
  'Content-Security-Policy': CONTENT_SECURITY_POLICY,
  'X-Content-Type-Options': 'nosniff',
};

export async function startServer(root, port = 0) {
  // Links are followed to their real place, which must lie in the real root.
  const base = await realpath(resolve(root));
  const server = createServer((request, response) => {
    serve(base, request, response).catch(() => {
      // After the header the status can no longer change: the broken
      // connection tells the browser that the body is not whole.
      if (response.headersSent) response.destroy();
      else answer(response, 500, 'cannot read the file');
    });
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolvePromise(server));
  });
}

function answer(response, status, text, headers = {}) {
  response.writeHead(status, { ...HEADERS, 'Content-Type': 'text/plain', ...headers });
  response.end(`${text}\n`);
}

async function serve(base, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    answer(response, 405, 'method not allowed', { Allow: 'GET, HEAD' });
    return;
  }
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    answer(response, 400, 'bad request');
    return;
  }
  const found = await servedFile(base, path);
  if (found.status !== 200) {
    answer(response, found.status, found.status === 403 ? 'forbidden' : 'not found');
    return;
  }
  // The file is open before the header goes: one removed meanwhile is
  // not found, not a 200 without a body.
  let handle;
  try {
    handle = await open(found.file, 'r');
  } catch {
    answer(response, 404, 'not found');
    return;
  }
  response.writeHead(200, {
    ...HEADERS,
    'Content-Type': TYPES[extname(found.file)] ?? 'application/octet-stream',
    'Cache-Control': 'no-cache',
  });
  if (request.method === 'HEAD') {
    await handle.close();
    response.end();
    return;
  }
  // A read error ends the connection (pipeline destroys the response).
  pipeline(handle.createReadStream(), response, () => {});
}

// The real path of the file a request names: { status, file }, 403 for one
// outside the root (through a link too), 404 for one not there or not a
// regular file.
async function servedFile(base, path) {
  const inside = (real) => real === base || real.startsWith(base.endsWith(sep) ? base : base + sep);
  try {
    let file = await realpath(join(base, path));
    if (!inside(file)) return { status: 403 };
    if ((await stat(file)).isDirectory()) {
      file = await realpath(join(file, 'index.html'));
      if (!inside(file)) return { status: 403 };
    }
    return (await stat(file)).isFile() ? { status: 200, file } : { status: 404 };
  } catch {
    return { status: 404 };
  }
}

if (process.argv[1] && resolve(process.argv[1]) === resolve(new URL(import.meta.url).pathname)) {
  const root = process.argv[2] ?? 'build-web';
  const server = await startServer(root, Number(process.argv[3] ?? 0));
  console.log(`serving ${root} on http://127.0.0.1:${server.address().port}/`);
}
