// The page's static server against requests a browser or a page on its
// origin can send: it answers each with a status, keeps out of what lies
// outside its folder, and is still there afterwards. It runs as its own
// process, as `make serve` starts it, so that a crash shows as one.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtemp, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

const SOURCE_DIR = new URL('../..', import.meta.url).pathname;
const SERVER = join(SOURCE_DIR, 'web', 'serve.mjs');

async function startServer(root) {
  const child = spawn(process.execPath, [SERVER, root, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => { output += chunk; });
  while (!/:(\d+)\//.test(output)) {
    const [event] = await Promise.race([once(child.stdout, 'data'), once(child, 'exit')]);
    if (typeof event !== 'string') throw new Error(`the server ended: ${output}`);
  }
  return { child, port: Number(/:(\d+)\//.exec(output)[1]) };
}

// Sends the request as written and gives the status and the headers with
// the rest of the bytes as they came; `whole` says whether the server ended
// the answer (a chunked body's last chunk, or no body at all).
async function raw(port, requestLine, extraHeaders = '') {
  const socket = connect(port, '127.0.0.1');
  socket.on('error', () => {}); // a reset counts as the end
  socket.write(`${requestLine}\r\nHost: 127.0.0.1\r\nConnection: close\r\n${extraHeaders}\r\n`);
  const chunks = [];
  socket.on('data', (chunk) => chunks.push(chunk));
  await once(socket, 'close');
  const text = Buffer.concat(chunks).toString('latin1');
  const [head, ...rest] = text.split('\r\n\r\n');
  const body = rest.join('\r\n\r\n');
  const headers = Object.fromEntries(head.split('\r\n').slice(1)
    .map((line) => [line.slice(0, line.indexOf(':')).toLowerCase(),
      line.slice(line.indexOf(':') + 1).trim()]));
  const status = Number(/^HTTP\/1\.1 (\d+)/.exec(head)?.[1] ?? 0);
  const chunked = headers['transfer-encoding'] === 'chunked';
  return { status, headers, body, whole: status !== 0 && (!chunked || body.endsWith('0\r\n\r\n')) };
}

async function assertStillServing(server, path) {
  assert.equal(server.child.exitCode, null, 'the server ended');
  const answer = await raw(server.port, `GET ${path} HTTP/1.1`);
  assert.equal(answer.status, 200, 'no answer afterwards');
}

// Each test has a server of its own, so that one that ends the server
// fails alone.
describe('a folder with links out of it', () => {
  let root;
  let server;
  before(async () => {
    root = await mkdtemp(join(tmpdir(), 'quorvane-serve-'));
    await writeFile(join(root, 'index.html'), '<!doctype html><title>t</title>\n');
    await symlink('/etc/passwd', join(root, 'passwd'));
    await symlink('/proc/self/mem', join(root, 'mem'));
    await symlink('/etc', join(root, 'etc'));
  });
  beforeEach(async () => {
    server = await startServer(root);
  });
  afterEach(() => server.child.kill());
  after(() => rm(root, { recursive: true, force: true }));

  // [request line, status]
  const cases = [
    ['GET /%', 400],
    ['GET /%E0%A4%A', 400],
    ['GET /passwd', 403],
    ['GET /mem', 403],
    ['GET /etc/passwd', 403],
    ['GET /..%2F..%2F..%2Fetc%2Fpasswd', 403],
    ['GET /%00', 404],
    ['GET /missing.js', 404],
    ['POST /index.html', 405],
    ['PUT /index.html', 405],
    ['DELETE /index.html', 405],
    ['GET /', 200],
    ['HEAD /index.html', 200],
  ];
  for (const [requestLine, status] of cases) {
    test(`${requestLine}: ${status}, and the server goes on`, async () => {
      const extra = requestLine.startsWith('GET') || requestLine.startsWith('HEAD') ? ''
        : 'Content-Length: 0\r\n';
      const answer = await raw(server.port, `${requestLine} HTTP/1.1`, extra);
      assert.equal(answer.status, status);
      assert.ok(answer.whole, 'the answer was cut off');
      assert.doesNotMatch(answer.body, /root:/);
      if (status === 405) assert.equal(answer.headers.allow, 'GET, HEAD');
      await assertStillServing(server, '/index.html');
    });
  }

  test('every answer says nosniff and the page\'s own Content-Security-Policy', async () => {
    const page = await readFile(join(SOURCE_DIR, 'web', 'page', 'index.html'), 'utf8');
    const policy = /http-equiv="Content-Security-Policy"\s+content="([^"]*)"/.exec(page)[1];
    for (const requestLine of ['GET /index.html', 'HEAD /index.html', 'GET /missing.js',
      'POST /']) {
      const answer = await raw(server.port, `${requestLine} HTTP/1.1`, 'Content-Length: 0\r\n');
      assert.equal(answer.headers['x-content-type-options'], 'nosniff', requestLine);
      assert.equal(answer.headers['content-security-policy'], policy, requestLine);
    }
    const head = await raw(server.port, 'HEAD /index.html HTTP/1.1');
    assert.equal(head.body, '');
  });
});

describe('a file that cannot be read', () => {
  // The server's own /proc folder: its mem is a regular file there, opened
  // without fault, whose first read fails.
  let server;
  before(async () => {
    server = await startServer('/proc/self');
  });
  after(() => server?.child.kill());

  test('a read error after the header ends that answer only', async () => {
    const answer = await raw(server.port, 'GET /mem HTTP/1.1');
    assert.ok(!answer.whole || answer.status === 500,
              `${answer.status}, ${answer.body.length} bytes`);
    await assertStillServing(server, '/status');
  });
});
