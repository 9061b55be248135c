// Writes the page's service worker for one build: `node web/stamp.mjs
// TEMPLATE DIR VERSION NAME...` puts into DIR/service-worker.js the template
// with the version, each named file of DIR with its SHA-256, and the build's
// name made of these and the template. Any change to a file or to the worker
// makes another service worker with a cache of another name, which the
// browser fills whole before it is used.
import { createHash } from 'node:crypto';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

const [template, dir, version, ...names] = process.argv.slice(2);
if (!template || !dir || !version || names.length === 0) {
  console.error('usage: node stamp.mjs TEMPLATE DIR VERSION NAME...');
  process.exit(2);
}

const sha256 = (data) => createHash('sha256').update(data).digest('hex');
const files = {};
for (const name of [...names].sort()) files[name] = sha256(await readFile(join(dir, name)));
const source = await readFile(template, 'utf8');
const build = sha256(`${version}\n${JSON.stringify(files)}\n${source}`).slice(0, 16);

const text = source
  .replaceAll('@QUORVANE_VERSION@', version)
  .replaceAll('@QUORVANE_BUILD@', build)
  .replace("'@QUORVANE_FILES@'", JSON.stringify(files, null, 2));
await writeFile(join(dir, 'service-worker.js'), text);
