// The site's service worker: after one visit the page starts with no network.
// web/site.py writes the build's version and the list of its files (each
// with its SHA-256) into the copy of this file in the site. Each version
// keeps its files in a cache of its own name, filled whole or not at all and
// checked against the digests, so a page runs one build's files, never a
// mix. A new build waits until the next visit: the worker of the old one
// then hands over and the page loads again on the new one.
"use strict";
const Version = "@VERSION@";
const Files = [] /* @FILES@ */;
const CacheName = "farbix-" + Version;
const CachePrefix = "farbix-";
const Index = new URL("index.html", self.registration.scope).href;

// The page of a visit while the newer build takes over: it loads the visit
// again when its worker changes, or after a while should that not come.
const HandOver = '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">' +
  '<meta name="viewport" content="width=device-width, initial-scale=1"><title>Farbix</title></head>' +
  '<body style="background:#18181c;color:#ddd;font:15px system-ui,sans-serif">' +
  '<p>Starting the new version of the page…</p><script>' +
  'navigator.serviceWorker.addEventListener("controllerchange", function () { location.reload(); });' +
  'setTimeout(function () { location.reload(); }, 4000);' +
  '</script></body></html>';

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
}

function whereIs(file) { return new URL(file.url, self.registration.scope).href; }

// A file of this version from the server, past the browser's cache unless
// the server says it is unchanged; an error when what came is not the file
// this version was built with (the server has a newer build).
async function fetchFile(file) {
  const response = await fetch(whereIs(file), {cache: "no-cache"});
  if (!response.ok) throw new Error(file.url + ": " + response.status);
  const digest = hex(await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer()));
  if (digest !== file.sha256) throw new Error(file.url + " is not of version " + Version);
  return response;
}

// The files a visit needs, all of this version or none; the few of the
// other programs are kept the first time they are used (see answer).
async function keepFiles() {
  const cache = await caches.open(CacheName);
  const wanted = Files.filter((file) => file.kept === "at install");
  const fetched = await Promise.all(wanted.map(async (file) => [whereIs(file), await fetchFile(file)]));
  for (const [url, response] of fetched) await cache.put(url, response);
}

self.addEventListener("install", function (event) {
  event.waitUntil(keepFiles().catch(async function (error) {
    await caches.delete(CacheName);
    throw error;
  }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil((async function () {
    for (const name of await caches.keys())
      if (name.startsWith(CachePrefix) && name !== CacheName) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The waiting worker of a newer build takes over when the page asks it to
// (the old worker asks it at a visit, below).
self.addEventListener("message", function (event) {
  if (event.data === "take over") self.skipWaiting();
});

async function answer(request) {
  const url = new URL(request.url);
  const navigation = request.mode === "navigate";
  // A visit while a newer build waits and no other tab runs this one: the
  // newer worker takes over, and a short page loads the visit again once it
  // has (the newer worker claims it), so it runs all on the new files. This
  // worker's part ends at once: the browser hands over only when it has no
  // request in hand.
  if (navigation && self.registration.waiting) {
    const open = await self.clients.matchAll({type: "window"});
    if (open.length <= 1) {
      self.registration.waiting.postMessage("take over");
      return new Response(HandOver, {headers: {"Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store"}});
    }
  }
  const cache = await caches.open(CacheName);
  const page = navigation && (url.href.split("?")[0] === self.registration.scope || url.href.split("?")[0] === Index);
  const kept = await cache.match(page ? Index : request, {ignoreSearch: page});
  if (kept) return kept;
  const later = Files.find((file) => file.kept === "at use" && whereIs(file) === url.href);
  if (!later) return fetch(request);
  // Kept at its first use, when it is still this version's file; a newer
  // build's would not go with this page's files.
  try {
    const response = await fetchFile(later);
    await cache.put(whereIs(later), response.clone());
    return response;
  } catch (error) {
    return new Response(String(error.message), {status: 503, headers: {"Content-Type": "text/plain"}});
  }
}

self.addEventListener("fetch", function (event) {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(answer(request));
});
