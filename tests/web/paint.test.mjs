// paint in Debian's Chromium, used the way a person uses the page: the start
// picture, a key, the toolbar, a stroke of the mouse and one of a finger, a
// BMP picture dropped on the page and opened through the open dialog, a save
// that comes back as a download (byte for byte the desktop writer's file)
// and as an indexed PNG of the same colours and indices,
// the saved picture listed again after a reload, the page's own keys, and
// Esc.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import * as farbix from "./farbix.mjs";

const skip = farbix.missing() || false;
const site = farbix.site(skip);

const colour = farbix.defaultColour;
const { startEditor, waitForStartPicture, listed, drop } = farbix;

// A 320 x 200 picture of many colours in no simple order.
const Width = 320, Height = 200;
const pattern = Array.from({ length: Width * Height }, (_, i) => {
  const x = i % Width, y = Math.floor(i / Width);
  return (x * 3 + y * 5 + ((x >> 4) ^ (y >> 3)) * 17) & 255;
});

// The screen of the editor showing that picture from its top-left corner,
// right of the toolbar and clear of the scroll arrows, every 3rd pixel.
const patternShown = (() => {
  const rows = [];
  for (let y = 15; y < 180; y += 3)
    for (let x = 60; x < 300; x += 3) rows.push([x, y, colour(pattern[y * Width + x])]);
  return rows;
})();

test("a session in the page: stroke, dropped picture opened, saved as a download, found after a reload",
     { skip }, async () => {
  const context = await site.browser.newContext({ viewport: { width: 1000, height: 800 }, acceptDownloads: true });
  const page = await farbix.openPage(context, site.server.url + "index.html");
  await startEditor(page);
  assert.match(await page.locator("#console").textContent(), /- Mouse = OK/, "the start-up lines on the text screen");

  // A stroke with the first pen in colour 46, over the splash's colour 31.
  await farbix.drag(page, [120, 100], [200, 100]);
  let shot = await farbix.screen(page);
  for (let x = 121; x < 200; x++) assert.deepEqual(shot.pixel(x, 100), colour(46), `the stroke at (${x}, 100)`);
  assert.deepEqual(shot.pixel(160, 110), colour(31), "nothing painted beside the stroke");

  // The picture: the desktop writer's BMP of it when the native build is
  // there (which the test's own writer must then equal), else the test's.
  const ownFile = farbix.bmpFile(Width, Height, farbix.DefaultDac.map((entry) => entry.map((v) => 4 * v)), pattern);
  const desktopFile = farbix.desktopBmp(Width, Height, pattern);
  if (desktopFile) assert.ok(ownFile.equals(desktopFile), "the test writes the BMP file the desktop writes");
  const file = desktopFile || ownFile;

  // Dropped on the page: into pho/ under a DOS-like name.
  await drop(page, [["my pattern.BMP", file]]);
  await page.waitForFunction(() => Module.pictures.list().includes("my_patte.bmp"));
  assert.match(await page.locator("#status").textContent(), /my pattern\.BMP is now in pho\/ as my_patte\.bmp/);

  // Opened through the open dialog: listed, chosen, shown.
  await farbix.fingerTap(page, ...farbix.button("open"));
  assert.ok(await farbix.waitScreen(page, listed(["my_patte.bmp"], 0)), "the open dialog lists the dropped picture");
  await farbix.keys(page, "Enter");  // the dialog closes on the picture it opened
  assert.ok(await farbix.waitScreen(page, patternShown), "the opened picture on the screen");

  // Saved at 320 x 200: a download, the same bytes as the desktop's file.
  const downloading = page.waitForEvent("download");
  await farbix.click(page, farbix.button("save"));
  await farbix.type(page, "webtest");
  await farbix.keys(page, "Enter", "2");
  const download = await downloading;
  assert.equal(download.suggestedFilename(), "webtest.bmp");
  const saved = readFileSync(await download.path());
  assert.equal(saved.length, file.length, "the downloaded file's size");
  assert.ok(saved.equals(file), "the downloaded file is the desktop writer's file of the same picture");
  await page.waitForFunction(() => /webtest\.bmp saved/.test(document.getElementById("status").textContent));

  // The saved note offers the same picture as PNG: 8-bit indexed, the BMP's
  // 256 colours in order and every pixel's index.
  const pngDownloading = page.waitForEvent("download");
  await page.locator("#saved-png").click();
  const pngDownload = await pngDownloading;
  assert.equal(pngDownload.suggestedFilename(), "webtest.png");
  const png = farbix.readPng(readFileSync(await pngDownload.path()));
  assert.deepEqual([png.width, png.height, png.depth, png.colourType, png.interlace], [Width, Height, 8, 3, 0]);
  assert.ok(png.palette.equals(farbix.bmpColours(file)), "the PNG's PLTE is the BMP's 256 colours in order");
  assert.ok(png.pixels.equals(Buffer.from(pattern)), "the PNG's indices are the picture's");
  await page.evaluate(() => Module.pictures.stored());

  // After a reload pho/ still holds both, and the saved one opens.
  await page.reload();
  await startEditor(page);
  await farbix.fingerTap(page, ...farbix.button("open"));
  assert.ok(await farbix.waitScreen(page, listed(["my_patte.bmp", "webtest.bmp"], 0)),
            "the open dialog lists the saved picture after the reload");
  await farbix.keys(page, "ArrowDown");
  assert.ok(await farbix.waitScreen(page, listed(["my_patte.bmp", "webtest.bmp"], 1)), "the cursor keys choose it");
  await farbix.keys(page, "Enter");
  assert.ok(await farbix.waitScreen(page, patternShown), "the saved picture opened after the reload");

  // Esc ends paint; the page says so and starts it again from the keyboard.
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => window.farbixExitCode !== undefined);
  assert.equal(await page.evaluate(() => window.farbixExitCode), 0);
  assert.ok(await page.locator("#ended").isVisible(), "the page shows that paint ended");
  assert.equal(await page.evaluate(() => document.activeElement.id), "start-again");
  await page.keyboard.press("Enter");
  await page.waitForURL(/index\.html/);
  assert.ok(await waitForStartPicture(page), "started again: the start picture");
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("a finger paints as the left button does, lifting it ends the stroke, a tap clicks, two fingers are the right button", { skip }, async () => {
  const context = await site.browser.newContext({ viewport: { width: 1000, height: 800 }, hasTouch: true });
  const page = await farbix.openPage(context, site.server.url + "index.html");
  await startEditor(page);
  await farbix.fingerDrag(page, [120, 140], [200, 140]);
  let shot = await farbix.screen(page);
  for (let x = 121; x < 200; x++) assert.deepEqual(shot.pixel(x, 140), colour(46), `the finger's stroke at (${x}, 140)`);
  assert.deepEqual(shot.pixel(160, 150), colour(31), "nothing painted beside it");
  // Lifted: the mouse moving over the canvas paints nothing.
  for (const x of [130, 160, 190]) await farbix.move(page, x, 160);
  shot = await farbix.screen(page);
  for (const x of [130, 145, 160, 175, 190]) assert.deepEqual(shot.pixel(x, 160), colour(31), `no stroke after the lift at (${x}, 160)`);
  // Two fingers are the right button: on the scroll arrow they move the
  // view right by steps of 16 pixels while they are down, so the stroke's
  // right end shows further left by such steps (its left end may go under
  // the panel at the screen's left).
  const strokeEnd = (shot) => {
    let x = 0;
    while (x < farbix.ScreenWidth && shot.pixel(x, 140).join() !== colour(46).join()) x++;
    while (x + 1 < farbix.ScreenWidth && shot.pixel(x + 1, 140).join() === colour(46).join()) x++;
    return x;
  };
  const end = strokeEnd(shot);
  await farbix.twoFingerTap(page, ...farbix.button("scroll-right"));
  const scrolledEnd = strokeEnd(await farbix.screen(page));
  const moved = end - scrolledEnd;
  assert.ok(moved > 0 && moved % 16 === 0, `the stroke's end moved ${moved} pixels left (from ${end} to ${scrolledEnd})`);
  // A tap is a click: on the open button it opens the open dialog.
  await farbix.fingerTap(page, ...farbix.button("open"));
  assert.ok(await farbix.waitScreen(page, [[2, 197, [0, 125, 255]]]), "a tap on the open button shows the open dialog");
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("the page's keys: the program's keys stay its own, the browser's and the page's buttons are left alone",
     { skip }, async () => {
  const context = await site.browser.newContext({ viewport: { width: 1000, height: 800 } });
  const page = await farbix.openPage(context, site.server.url + "index.html");
  await startEditor(page);

  // Keys the program takes have their default prevented; the browser's do not.
  const cases = [
    { code: "Space", key: " ", taken: true },
    { code: "KeyA", key: "a", taken: true },
    { code: "ArrowUp", key: "ArrowUp", taken: true },
    { code: "Numpad4", key: "ArrowLeft", taken: true },
    { code: "Home", key: "Home", taken: true },
    { code: "Digit5", key: "5", taken: true },
    { code: "F5", key: "F5", taken: false },
    { code: "KeyR", key: "r", ctrlKey: true, taken: false },
    { code: "KeyI", key: "I", ctrlKey: true, shiftKey: true, taken: false },
    { code: "F12", key: "F12", taken: false },
    { code: "Tab", key: "Tab", taken: false },
    { code: "KeyA", key: "a", metaKey: true, taken: false },
    { code: "ShiftLeft", key: "Shift", shiftKey: true, taken: false },
  ];
  const taken = await page.evaluate((cases) => cases.map((c) => {
    const event = new KeyboardEvent("keydown", { ...c, bubbles: true, cancelable: true });
    document.getElementById("canvas").dispatchEvent(event);
    return event.defaultPrevented;
  }), cases);
  cases.forEach((c, i) => assert.equal(taken[i], c.taken, `${c.ctrlKey ? "Ctrl+" : ""}${c.code}`));

  // F11 shows the screen on the whole display and back, as in the window.
  await page.keyboard.press("F11");
  await page.waitForFunction(() => document.fullscreenElement?.id === "screen");
  await page.keyboard.press("F11");
  await page.waitForFunction(() => document.fullscreenElement === null);

  // From the keyboard alone: Shift+Tab leaves the canvas for the page's
  // buttons, whose Enter is theirs; the Help panel's Esc is its own and
  // closes it, the keys are paint's again, and Enter is paint's.
  await page.focus("#canvas");
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Shift+Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "help-button");
  await page.keyboard.press("Enter");
  assert.ok(await page.locator("#help").isVisible(), "Enter on Help shows the help panel");
  assert.match(await page.locator("#help").textContent(), /Esc/);
  await farbix.waitFrames(page);
  assert.ok(await farbix.waitScreen(page, [[11, 194, colour(46)]]), "the page's Enter did not reach paint");
  await page.keyboard.press("Escape");
  assert.ok(!(await page.locator("#help").isVisible()), "Esc closes the help panel");
  assert.equal(await page.evaluate(() => document.activeElement.id), "canvas");
  await farbix.waitFrames(page);
  assert.equal(await page.evaluate(() => window.farbixExitCode), undefined, "the panel's Esc did not end paint");
  await farbix.keys(page, "Enter");
  assert.ok(await farbix.waitScreen(page, [[40, 120, colour(31)]]), "back on the canvas, Enter hides the toolbar");

  // The file picker takes BMP pictures into pho/ and refuses other files.
  const picture = farbix.bmpFile(2, 2, farbix.DefaultDac.map((entry) => entry.map((v) => 4 * v)), [1, 2, 3, 4]);
  await page.setInputFiles("#picker", [
    { name: "Second.bmp", mimeType: "image/bmp", buffer: picture },
    { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("not a picture") },
  ]);
  await page.waitForFunction(() => Module.pictures.list().includes("Second.bmp"));
  assert.deepEqual(await page.evaluate(() => Module.pictures.list()), ["Second.bmp"]);
  assert.match(await page.locator("#status").textContent(), /notes\.txt is not taken: it is not a BMP picture/);
  assert.equal(await page.evaluate(() => document.activeElement.id), "canvas", "the picker gives the keys back to paint");
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("plot in its page: the graph, Enter ends it", { skip }, async () => {
  const context = await site.browser.newContext({ viewport: { width: 800, height: 700 } });
  const page = await farbix.openPage(context, site.server.url + "index.html?program=plot");
  // Cell (x, y) at screen (x + 100, 100 - y): the axes, and y = x^3 - 8x at x = 2, -2.
  assert.ok(await farbix.waitScreen(page, [
    [100, 40, colour(24)], [160, 100, colour(24)], [150, 40, colour(23)],
    [102, 108, colour(45)], [98, 92, colour(45)],
  ]), "the graph on its axes");
  await farbix.waitFrames(page);
  assert.equal(await page.evaluate(() => window.farbixExitCode), undefined, "plot waits for Enter");
  assert.equal(await page.title(), "Farbix plot");
  assert.ok(!(await page.locator("#open-picture").isVisible()), "no pictures to open for plot");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.farbixExitCode !== undefined);
  assert.equal(await page.evaluate(() => window.farbixExitCode), 0);
  assert.match(await page.locator("#ended").textContent(), /plot has ended/);
  assert.deepEqual(page.errors, []);
  await context.close();
});
