// The offline copy of the app. On install it caches the app's own files; every
// other file of the app (the picture packs the page chose) is cached the first
// time it is fetched. Requests are answered from the cache first, so the app
// starts without a network once it ran once. A new build has a new version:
// its install fetches the app anew and the old copy is deleted when it takes over.
'use strict';
const CACHE = 'shotboard-@VERSION@';
const CORE = @CORE@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(CORE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(req, { ignoreSearch: true }).then((hit) => hit || fetch(req).then((resp) => {
      if (resp.ok) cache.put(req, resp.clone());
      return resp;
    }))));
});
