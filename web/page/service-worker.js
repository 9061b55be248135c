// Keeps the page usable offline once it has been loaded: every file is asked
// of the network first (so that a new version shows at once) and kept; when
// the network is not there, the kept copy serves.
const CACHE = 'quorvane-page';
// Everything the page loads, kept at once: the first visit has fetched most
// of it before this worker could see the requests.
const FILES = [
  './', 'index.html', 'style.css', 'icon.svg', 'main.js', 'engine-client.js', 'worker.js',
  'format.js', 'problem.js', 'render.js', 'walk.js', 'walk-model.js',
  'quorvane-engine.js', 'quorvane-engine.wasm',
];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(FILES);
    await self.skipWaiting();
  })());
});
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
