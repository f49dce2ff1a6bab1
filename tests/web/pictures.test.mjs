// paint's pictures in the browser's storage, used from several tabs of one
// browser as a person does: pictures saved in two tabs are all listed by
// the open dialog of each and of a new tab, and all held by the storage
// (window.farbix.pictures()); a reload downloads nothing; imports never
// replace a picture and refuse a file that is no BMP; the pictures an
// earlier version of the page kept come over.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import * as farbix from "./farbix.mjs";

const skip = farbix.missing() || false;
const site = farbix.site(skip);

const colour = farbix.defaultColour;
const Viewport = { width: 1000, height: 800 };

async function newContext() {
  const context = await site.browser.newContext({ viewport: Viewport, acceptDownloads: true });
  await farbix.recordNotes(context);
  return context;
}

// A page of paint at its editor, counting the downloads it starts.
async function editor(context) {
  const page = await farbix.openPage(context, site.server.url + "index.html");
  page.downloads = [];
  page.on("download", (download) => page.downloads.push(download));
  await farbix.startEditor(page);
  return page;
}

// Each step below brings its tab to the front first, as a person's use
// does: the browser slows the timers of the tabs behind.

// A stroke across the screen at row y, in the current colour 46.
async function stroke(page, y) {
  await page.bringToFront();
  await farbix.drag(page, [120, y], [200, y]);
  assert.deepEqual((await farbix.screen(page)).pixel(160, y), colour(46), `the stroke at row ${y}`);
}

// Saves the picture at 320 x 200 under the name, through the save dialog;
// resolves to the downloaded file's bytes.
async function save(page, name) {
  await page.bringToFront();
  const downloading = page.waitForEvent("download");
  await farbix.click(page, farbix.button("save"));
  await farbix.type(page, name);
  await farbix.keys(page, "Enter", "2");
  const download = await downloading;
  assert.equal(download.suggestedFilename(), `${name}.bmp`);
  await farbix.waitNote(page, new RegExp(`${name}\\.bmp saved \\(\\d+ bytes\\): downloaded, and kept in pho/`));
  await farbix.waitFrames(page);
  return readFileSync(await download.path());
}

// The open dialog lists exactly these names; Esc closes it again.
async function assertListed(page, names, what) {
  await page.bringToFront();
  await farbix.fingerTap(page, ...farbix.button("open"));
  assert.ok(await farbix.waitScreen(page, farbix.listed(names, 0)), what);
  const below = farbix.lettering(16, 20 + 8 * names.length, " ".repeat(8), colour(31), colour(27));
  assert.ok(await farbix.waitScreen(page, below), `${what}: nothing more`);
  await farbix.keys(page, "Escape");
  assert.ok(await farbix.waitScreen(page, [[11, 194, colour(46)]]), "back in the editor");
}

test("two tabs save different pictures: each tab's open dialog and a new tab list them all, the storage holds them all, a picture saved over in one tab opens so in the other",
     { skip }, async () => {
  const context = await newContext();
  const first = await editor(context);
  const second = await editor(context);

  await stroke(first, 100);
  const alpha = await save(first, "alpha");
  await stroke(second, 120);
  const beta = await save(second, "beta");
  // The first tab's next save leaves the second's picture alone.
  await stroke(first, 140);
  const gamma = await save(first, "gamma");

  await assertListed(second, ["alpha.bmp", "beta.bmp", "gamma.bmp"], "the second tab lists the first tab's pictures");
  await assertListed(first, ["alpha.bmp", "beta.bmp", "gamma.bmp"], "the first tab lists the second tab's picture");
  const third = await editor(context);
  await assertListed(third, ["alpha.bmp", "beta.bmp", "gamma.bmp"], "a new tab lists both tabs' pictures");

  const stored = await farbix.storedPictures(third);
  assert.deepEqual(stored.map(({ name }) => name), ["alpha.bmp", "beta.bmp", "gamma.bmp"]);
  for (const [i, bytes] of [alpha, beta, gamma].entries())
    assert.ok(stored[i].bytes.equals(bytes), `${stored[i].name} stored as it was downloaded`);
  assert.equal(farbix.bmpPixel(stored[1].bytes, 160, 120), 46, "beta holds its own stroke");
  assert.equal(farbix.bmpPixel(stored[1].bytes, 160, 100), 31, "and not alpha's");

  // The second tab saves over alpha; the first tab then opens the second's.
  await save(second, "alpha");
  await first.bringToFront();
  await farbix.fingerTap(first, ...farbix.button("open"));
  assert.ok(await farbix.waitScreen(first, farbix.listed(["alpha.bmp", "beta.bmp", "gamma.bmp"], 0)), "alpha listed");
  await farbix.keys(first, "Enter");
  assert.ok(await farbix.waitScreen(first, [[160, 120, colour(46)], [160, 100, colour(31)], [160, 140, colour(31)]]),
            "the first tab opens alpha as the second tab saved it");
  for (const page of [first, second, third]) assert.deepEqual(page.errors, []);
  await context.close();
});

test("a save downloads once; a reload downloads nothing and still lists the saved and imported pictures",
     { skip }, async () => {
  const context = await newContext();
  const page = await editor(context);
  const picture = farbix.bmpFile(2, 2, farbix.DefaultDac.map((entry) => entry.map((v) => 4 * v)), [1, 2, 3, 4]);
  await farbix.drop(page, [["dropped.bmp", picture]]);
  await farbix.waitNote(page, /dropped\.bmp is now in pho\//);
  await stroke(page, 100);
  await save(page, "kept");
  assert.equal(page.downloads.length, 1, "one download for one save");

  await page.reload();
  await farbix.startEditor(page);
  await assertListed(page, ["dropped.bmp", "kept.bmp"], "both pictures listed after the reload");
  await farbix.waitFrames(page, 20);
  assert.equal(page.downloads.length, 1, "the reload started no download");
  assert.ok(!(await page.evaluate(() => window.farbixNotes.some((text) => /downloaded/.test(text)))),
            "no note of a download after the reload");
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("imports: a taken name gets the next free DOS-like name and replaces nothing, a file that is no BMP is refused",
     { skip }, async () => {
  const context = await newContext();
  const page = await editor(context);
  const palette = farbix.DefaultDac.map((entry) => entry.map((v) => 4 * v));
  const pictures = [1, 2, 3].map((k) => farbix.bmpFile(2, 2, palette, [k, k + 1, k + 2, k + 3]));

  // A saved picture, then files whose names all cut to taken ones.
  await stroke(page, 100);
  const saved = await save(page, "holiday_");
  await farbix.drop(page, [
    ["holiday_1.bmp", pictures[0]],
    ["holiday_2.bmp", pictures[1]],
    ["notes.bmp", Buffer.from("a shopping list, not a picture\n")],
    ["Holiday_3.BMP", pictures[2]],
  ]);
  for (const note of [
    /holiday_1\.bmp is now in pho\/ as holiday1\.bmp \(holiday_\.bmp was taken\)/,
    /holiday_2\.bmp is now in pho\/ as holiday2\.bmp \(holiday_\.bmp was taken\)/,
    /notes\.bmp is not taken: it is not a BMP picture: such a file begins with "BM"/,
    /Holiday_3\.BMP is now in pho\/ as Holiday3\.bmp \(Holiday_\.bmp was taken\)/,
  ]) await farbix.waitNote(page, note);

  const stored = await farbix.storedPictures(page);
  assert.deepEqual(stored.map(({ name }) => name), ["holiday1.bmp", "holiday2.bmp", "Holiday3.bmp", "holiday_.bmp"]);
  assert.ok(stored[3].bytes.equals(saved), "the saved picture is not replaced");
  pictures.forEach((bytes, i) => assert.ok(stored[i].bytes.equals(bytes), `${stored[i].name} holds its file`));
  await assertListed(page, ["holiday1.bmp", "holiday2.bmp", "Holiday3.bmp", "holiday_.bmp"],
                     "the open dialog lists every import");
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("the pictures an earlier version of the page kept (all of pho/ in one database) come over once", { skip }, async () => {
  const context = await newContext();
  const palette = farbix.DefaultDac.map((entry) => entry.map((v) => 4 * v));
  const earlier = farbix.bmpFile(2, 2, palette, [5, 6, 7, 8]);
  // The earlier page's database, written from a page of the site that is
  // not paint's.
  const other = await farbix.openPage(context, site.server.url + "index.html?program=plot");
  await other.evaluate((bytes) => new Promise((resolve, reject) => {
    const request = indexedDB.open("/pho", 21);
    request.onupgradeneeded = () => request.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp");
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const transaction = request.result.transaction("FILE_DATA", "readwrite");
      const files = transaction.objectStore("FILE_DATA");
      files.put({ timestamp: new Date(), mode: 16877 }, "/pho");
      files.put({ timestamp: new Date(), mode: 33188, contents: new Uint8Array(bytes) }, "/pho/earlier.bmp");
      files.put({ timestamp: new Date(), mode: 33188, contents: new Uint8Array([66, 77]) }, "/pho/.farbix-x1");
      transaction.oncomplete = () => { request.result.close(); resolve(); };
    };
  }), Array.from(earlier));
  await other.close();

  const page = await editor(context);
  await assertListed(page, ["earlier.bmp"], "the earlier page's picture listed");
  const stored = await farbix.storedPictures(page);
  assert.deepEqual(stored.map(({ name }) => name), ["earlier.bmp"]);
  assert.ok(stored[0].bytes.equals(earlier), "byte for byte");
  assert.ok(!(await page.evaluate(async () => (await indexedDB.databases()).some(({ name }) => name === "/pho"))),
            "the earlier database is gone");
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("the page asks the browser once to keep its storage", { skip }, async () => {
  const context = await newContext();
  await context.addInitScript(() => {
    const persist = navigator.storage.persist.bind(navigator.storage);
    navigator.storage.persist = () => {
      localStorage.setItem("asked", String(Number(localStorage.getItem("asked") || 0) + 1));
      return persist();
    };
  });
  const page = await editor(context);
  assert.equal(await page.evaluate(() => localStorage.getItem("asked")), "1", "asked at the first start");
  await page.reload();
  await farbix.startEditor(page);
  const again = await editor(context);
  assert.equal(await again.evaluate(() => localStorage.getItem("asked")), "1", "and never again");
  await context.close();
});
