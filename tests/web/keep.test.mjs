// A changed picture in the page survives every way out that is not an
// orderly one: a stroke, a second and more, then the tab closed without its
// beforeunload, a reload, or the plot link followed and back; the page
// opened again says which rescue picture holds it, and the browser's
// storage has that picture with the stroke. A tab still open keeps its
// picture to itself; a page left at once after a stroke keeps it as it
// goes, even when the browser's storage has not taken it by then; an
// orderly end keeps it once, as the rescue. Leaving asks while a
// change is unsaved, and not after a save.
import assert from "node:assert/strict";
import { test } from "node:test";

import * as farbix from "./farbix.mjs";

const skip = farbix.missing() || false;
const site = farbix.site(skip);
const colour = farbix.defaultColour;
const Viewport = { width: 1000, height: 800 };

async function newContext() {
  const context = await site.browser.newContext({ viewport: Viewport });
  await farbix.recordNotes(context);
  return context;
}

async function editor(context) {
  const page = await farbix.openPage(context, site.server.url + "index.html");
  await farbix.startEditor(page);
  return page;
}

// A stroke in colour 46 along row 100, and time for paint to keep it.
async function strokeAndWait(page) {
  await farbix.drag(page, [120, 100], [200, 100]);
  assert.deepEqual((await farbix.screen(page)).pixel(160, 100), colour(46), "the stroke");
  await page.waitForTimeout(1500);
}

// The records of keep files the browser's storage holds.
async function keepRecords(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open("farbix");
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const keeps = request.result.transaction("keeps").objectStore("keeps").getAll();
      keeps.onsuccess = () => {
        request.result.close();
        resolve(keeps.result.length);
      };
    };
  }));
}

const Leavings = [
  { how: "the tab closed without its beforeunload",
    leave: async (page) => { await page.close({ runBeforeUnload: false }); return null; } },
  { how: "a reload",
    leave: async (page) => { await page.reload(); return page; } },
  { how: "the plot link followed and back again",
    leave: async (page) => {
      await page.click("a[href='?program=plot']");
      await page.waitForFunction(() => document.title === "Farbix plot" && window.farbixFrames > 0);
      await page.goBack();
      await page.waitForFunction(() => document.title === "Farbix paint");
      return page;
    } },
];

for (const { how, leave } of Leavings) {
  test(`a changed picture is given back after ${how}`, { skip }, async () => {
    const context = await newContext();
    let page = await editor(context);
    page.on("dialog", (dialog) => dialog.accept());
    await strokeAndWait(page);
    page = (await leave(page)) || (await farbix.openPage(context, site.server.url + "index.html"));
    await farbix.startEditor(page);

    const note = await farbix.waitNote(page, /An unsaved picture of an earlier visit is back as pho\/rescue01\.bmp/);
    assert.match(await page.locator("#status").textContent(), /rescue01\.bmp/, `the note is shown: ${note}`);
    const box = await page.locator("#status").boundingBox();
    assert.ok(box && box.y >= 0 && box.y + box.height <= Viewport.height && (await page.locator("#status").isVisible()),
              `the note is seen without scrolling: ${JSON.stringify(box)}`);

    await page.waitForFunction(async () => (await window.farbix.pictures()).length > 0);
    const stored = await farbix.storedPictures(page);
    assert.deepEqual(stored.map(({ name }) => name), ["rescue01.bmp"]);
    for (const x of [125, 160, 195])
      assert.equal(farbix.bmpPixel(stored[0].bytes, x, 100), 46, `the rescued stroke at (${x}, 100)`);
    assert.equal(farbix.bmpPixel(stored[0].bytes, 160, 110), 31, "and nothing beside it");
    await page.waitForFunction(() => Module.pictures.stored().then(() => true));
    await farbix.waitFrames(page, 10);
    assert.equal(await keepRecords(page), 0, "the old tab's keep record is gone once the rescue is stored");

    // Opened once more: the picture is not given back twice.
    await page.close({ runBeforeUnload: false });
    page = await editor(context);
    await farbix.waitFrames(page, 30);
    assert.deepEqual((await farbix.storedPictures(page)).map(({ name }) => name), ["rescue01.bmp"]);
    assert.deepEqual(page.errors, []);
    await context.close();
  });
}

// Closes the page as a person does, with its beforeunload; true when the
// page asked to stay (and the answer kept it open), false when it closed.
async function closeAsks(page) {
  const asked = new Promise((resolve) => {
    page.once("dialog", async (dialog) => {
      assert.equal(dialog.type(), "beforeunload");
      await dialog.dismiss();
      resolve(true);
    });
    page.once("close", () => resolve(false));
  });
  await page.close({ runBeforeUnload: true });
  return asked;
}

test("leaving the page asks while a change is unsaved, and not after a save or without a change", { skip }, async () => {
  const context = await site.browser.newContext({ viewport: Viewport, acceptDownloads: true });
  const page = await editor(context);
  await farbix.drag(page, [120, 100], [200, 100]);
  assert.equal(await closeAsks(page), true, "a changed picture: leaving asks");
  assert.ok(!page.isClosed(), "and staying keeps the page");

  const downloading = page.waitForEvent("download");
  await farbix.click(page, farbix.button("save"));
  await farbix.type(page, "asked");
  await farbix.keys(page, "Enter", "2");
  await downloading;
  await farbix.waitFrames(page);
  assert.equal(await closeAsks(page), false, "after the save: leaving does not ask");

  const fresh = await editor(context);
  await farbix.move(fresh, 150, 150);
  assert.equal(await closeAsks(fresh), false, "no change: leaving does not ask");
  await context.close();
});

test("a tab that is still open keeps its picture to itself; once it is closed the next tab gives it back",
     { skip }, async () => {
  const context = await newContext();
  const first = await editor(context);
  await strokeAndWait(first);
  const second = await editor(context);
  await farbix.waitFrames(second, 30);
  assert.ok(!(await second.evaluate(() => window.farbixNotes.some((text) => /earlier visit/.test(text)))),
            "the second tab takes nothing of the open first tab's");
  assert.deepEqual(await farbix.storedPictures(second), []);
  assert.equal(await keepRecords(second), 1, "the first tab's keep record stays");

  await first.close({ runBeforeUnload: false });
  await second.close({ runBeforeUnload: false });
  const third = await editor(context);
  await farbix.waitNote(third, /back as pho\/rescue01\.bmp/);
  await third.waitForFunction(async () => (await window.farbix.pictures()).length > 0);
  const stored = await farbix.storedPictures(third);
  assert.deepEqual(stored.map(({ name }) => name), ["rescue01.bmp"]);
  assert.equal(farbix.bmpPixel(stored[0].bytes, 160, 100), 46, "the first tab's stroke");
  assert.deepEqual(third.errors, []);
  await context.close();
});

test("a page left at once after a stroke keeps it as it goes", { skip }, async () => {
  const context = await newContext();
  let page = await editor(context);
  await farbix.drag(page, [120, 100], [200, 100]);
  page.on("dialog", (dialog) => dialog.accept());
  await page.close({ runBeforeUnload: true });
  page = await editor(context);
  await farbix.waitNote(page, /back as pho\/rescue01\.bmp/);
  await page.waitForFunction(async () => (await window.farbix.pictures()).length > 0);
  const stored = await farbix.storedPictures(page);
  assert.equal(farbix.bmpPixel(stored[0].bytes, 160, 100), 46, "the stroke, kept as the page went");
  await context.close();
});

test("an orderly end keeps the changed picture once, as the rescue, and takes the keep file's record away",
     { skip }, async () => {
  const context = await newContext();
  let page = await editor(context);
  await strokeAndWait(page);
  assert.equal(await keepRecords(page), 1, "the stroke is kept in the browser");
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => window.farbixExitCode !== undefined);
  await page.waitForFunction(() => Module.pictures.stored().then(() => true));
  assert.equal(await keepRecords(page), 0, "the orderly end removed the keep file, and its record with it");
  assert.deepEqual((await farbix.storedPictures(page)).map(({ name }) => name), ["rescue01.bmp"]);

  await page.close({ runBeforeUnload: false });
  page = await editor(context);
  await farbix.waitFrames(page, 30);
  assert.deepEqual((await farbix.storedPictures(page)).map(({ name }) => name), ["rescue01.bmp"],
                   "nothing given back a second time");
  assert.ok(!(await page.evaluate(() => window.farbixNotes.some((text) => /earlier visit/.test(text)))));
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("a page that goes before the browser's storage has taken its keep file leaves a copy the next start takes",
     { skip }, async () => {
  const context = await newContext();
  // The first page's writes of keep records never finish, as when the
  // page ends before the storage has taken them.
  await context.addInitScript(() => {
    if (sessionStorage.getItem("keeps-lost") !== "yes") return;
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (names, mode) {
      if (names === "keeps" && mode === "readwrite") return { objectStore: () => ({ put() {}, delete() {} }) };
      return transaction.apply(this, arguments);
    };
  });
  let page = await farbix.openPage(context, site.server.url + "index.html?program=plot");
  await page.evaluate(() => sessionStorage.setItem("keeps-lost", "yes"));
  await page.goto(site.server.url + "index.html");
  await farbix.startEditor(page);
  await farbix.drag(page, [120, 100], [200, 100]);
  page.on("dialog", (dialog) => dialog.accept());
  await page.close({ runBeforeUnload: true });

  page = await editor(context);
  await farbix.waitNote(page, /back as pho\/rescue01\.bmp/);
  await page.waitForFunction(async () => (await window.farbix.pictures()).length > 0);
  const stored = await farbix.storedPictures(page);
  assert.equal(farbix.bmpPixel(stored[0].bytes, 160, 100), 46, "the stroke, from the copy left as the page went");
  assert.equal(await page.evaluate(() => Object.keys(localStorage).filter((key) => /keep/.test(key)).length), 0,
               "the copy is taken away once given back");
  assert.deepEqual(page.errors, []);
  await context.close();
});
