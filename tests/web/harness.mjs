// What every browser test shares: the page served from build-web on
// 127.0.0.1, Debian's Chromium started headless by puppeteer-core (which
// never downloads a browser), and the batch command to compare with.
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
export const SOURCE_DIR = resolve(here, '../..');
export const PAGE_DIR = process.env.QUORVANE_WEB_DIR ?? join(SOURCE_DIR, 'build-web');
export const BATCH = process.env.QUORVANE_BATCH ?? join(SOURCE_DIR, 'build', 'quorvane-batch');
export const CHROMIUM = process.env.QUORVANE_CHROMIUM ?? '/usr/bin/chromium';

// puppeteer-core lives with the page's package, not beside the tests.
const require = createRequire(join(SOURCE_DIR, 'web', 'package.json'));
const puppeteer = require('puppeteer-core');
const { startServer } = await import(join(SOURCE_DIR, 'web', 'serve.mjs'));

const run = promisify(execFile);

// The batch command's JSON object for the arguments.
export async function batchJson(args) {
  const { stdout } = await run(BATCH, ['--json', ...args], { maxBuffer: 64 << 20 });
  return JSON.parse(stdout);
}

// Starts the server and the browser; `close` ends both and removes the
// browser's profile.
export async function openBrowser() {
  const server = await startServer(PAGE_DIR);
  const profile = await mkdtemp(join(tmpdir(), 'quorvane-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, args, protocolTimeout: 120_000,
  });
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    browser,
    origin,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// A new tab at the given width; requests that leave the page's origin fail
// the test that made them.
export async function openPage(session, { width = 1280, height = 900, mobile = false } = {}) {
  const page = await session.browser.newPage();
  await page.setViewport({ width, height, isMobile: mobile, hasTouch: mobile });
  const foreign = [];
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(session.origin) && !url.startsWith('data:')) foreign.push(url);
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.foreignRequests = foreign;
  page.pageErrors = errors;
  return page;
}

// Waits until the analysis of the fragment shown is on the page.
export async function waitForResults(page, timeout = 120_000) {
  await page.waitForFunction(() => {
    const results = document.querySelector('#results');
    const progress = document.querySelector('#progress');
    return progress.hidden && (!results.hidden || document.querySelector('#message').textContent);
  }, { timeout, polling: 50 });
}

// Runs `action` (a click, a new fragment) and waits for the outcome of the
// analysis it starts: new tables or a new message. The page starts the
// analysis on the hashchange that follows, so just after the action the
// previous outcome is still shown, and waitForResults would take it.
export async function analyseAfter(page, action, timeout = 120_000) {
  await page.evaluate(() => {
    window.outcomeBefore = {
      tables: document.querySelector('#results-body').firstChild,
      message: document.querySelector('#message').textContent,
    };
  });
  await action();
  await page.waitForFunction(() => {
    const before = window.outcomeBefore;
    const changed = document.querySelector('#results-body').firstChild !== before.tables ||
      document.querySelector('#message').textContent !== before.message;
    return document.querySelector('#progress').hidden && changed;
  }, { timeout, polling: 50 });
}

// The figures of the tables as the page shows them, row by row.
export async function tableText(page, id) {
  return page.$$eval(`#${id} tbody tr`, (rows) =>
    rows.map((row) => [...row.cells].map((cell) => cell.textContent.trim())));
}
