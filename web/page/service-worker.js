// Keeps the page usable offline once it has been loaded. The page, its glue
// and its .wasm must be of one build, so each build has a cache of its own
// with all of its files, and while a build's worker is in charge they come
// from that cache only (the network serves only what the build has not). A
// new build's worker fills its cache whole, each file checked against the
// digest the build gave it, before it takes over; a failed or cut download
// leaves the old build in use. The build (web/stamp.mjs) writes the values
// below.
const VERSION = '@QUORVANE_VERSION@';
const BUILD = '@QUORVANE_BUILD@';
const FILES = '@QUORVANE_FILES@'; // file name -> SHA-256 in hex
const PREFIX = 'quorvane-page';
const CACHE = `${PREFIX}-${VERSION}-${BUILD}`;

const hex = (buffer) => [...new Uint8Array(buffer)]
  .map((byte) => byte.toString(16).padStart(2, '0')).join('');

async function keep(cache, name, digest) {
  // Past the browser's own cache: it may hold a file of another build.
  const response = await fetch(name, { cache: 'no-cache' });
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  const body = await response.arrayBuffer(); // a cut body fails here
  if (hex(await crypto.subtle.digest('SHA-256', body)) !== digest) {
    throw new Error(`${name} is not the file of build ${BUILD}`);
  }
  // The body is kept decoded and whole: its length and coding go.
  const headers = new Headers(response.headers);
  headers.delete('Content-Encoding');
  headers.delete('Content-Length');
  const kept = new Response(body, { status: response.status, headers });
  await cache.put(name, kept.clone());
  if (name === 'index.html') await cache.put('./', kept);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(Object.entries(FILES).map(([name, digest]) => keep(cache, name, digest)));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
    // The pages of the old build reload when this one takes over (main.js).
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const kept = await caches.match(request, { cacheName: CACHE, ignoreSearch: true });
    return kept ?? fetch(request);
  })());
});
