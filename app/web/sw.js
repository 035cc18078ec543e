// Keeps every file of the game after the first visit, so it starts without a network. The
// build writes the list and a version into this file; a new version replaces the old cache.
"use strict";

const kVersion = "@VERSION@";
const kFiles = [@FILES@];
const kCache = "pondrage-" + kVersion;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("pondrage-") && n !== kCache)
                                         .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The game's files from the cache first; the address's query (which run to play) does not make
// another page.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(
    caches.open(kCache).then((cache) =>
      cache.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
