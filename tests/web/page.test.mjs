// The page around paint as people meet it, served by the suite's own server
// (scripts/web_serve.py, as make web-serve runs it): a phone used by touch
// alone, the page's boxes on a phone held either way and on a laptop, the
// keys back with the program after every page control, the notes, a visit
// without a network and the next build taken at the next visit, and the
// bytes a first visit costs.
import assert from "node:assert/strict";
import { appendFileSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { request } from "node:http";
import { createServer, connect } from "node:net";
import { join } from "node:path";
import { test } from "node:test";

import * as farbix from "./farbix.mjs";

const skip = farbix.missing() || false;
const TestTime = 240000;  // ms: a test that hangs fails rather than holding the run
const site = farbix.site(skip, farbix.serveSite);

const colour = farbix.defaultColour;
const splashShown = [[250, 20, colour(31)]];
const toolbarShown = [[11, 194, colour(46)]];
const TouchKeys = ["Enter", "Esc", "1", "2", "3", "Left", "Up", "Right", "Down", "Keyboard"];

const Phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
const PhoneAcross = { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true };
const Laptop = { viewport: { width: 1280, height: 800 } };

async function focused(page) {
  return page.evaluate(() => document.activeElement.id || document.activeElement.textContent.trim());
}

// The focus on the canvas, once the page has handled what came before
// (a panel's close event comes a moment after it closed); what has the
// focus then.
async function focusOnCanvas(page) {
  await page.waitForFunction(() => document.activeElement.id === "canvas", null, { timeout: 2000 }).catch(() => {});
  return focused(page);
}

function touchKey(page, name) { return page.getByRole("button", { name, exact: true }); }

// A page button tapped with a finger (the context has touch).
async function tap(page, name) {
  await touchKey(page, name).tap();
  await farbix.waitFrames(page);
}

// What the device's on-screen keyboard gives a focused text field: text,
// with no key presses.
async function deviceKeyboardTypes(page, text) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Input.insertText", { text });
  await cdp.detach();
}

test("a phone by touch alone: the start picture, the toolbar, a stroke, a save named through Keyboard",
     { skip, timeout: TestTime }, async () => {
  const context = await site.browser.newContext(Phone);
  const page = await farbix.openPage(context, site.server.url);
  assert.ok(await farbix.waitForStartPicture(page), "the start picture shows");
  assert.ok(await page.locator("#keys").isVisible(), "a touch screen shows the touch keys");
  for (const name of TouchKeys) assert.ok(await touchKey(page, name).isVisible(), `the touch key ${name}`);
  assert.match(await page.locator("#intro").textContent(), /Press a key, or tap Enter, to start: 1 red and blue swapped, 2/);
  assert.ok(await page.locator("#intro").isVisible(), "the first visit is told what to do");

  await tap(page, "Enter");
  assert.ok(await farbix.waitScreen(page, splashShown), "Enter leaves the start picture for the splash");
  assert.ok(!(await page.locator("#intro").isVisible()), "the start hint goes with the start picture");
  await tap(page, "Enter");
  assert.ok(await farbix.waitScreen(page, toolbarShown), "Enter shows the toolbar");

  await farbix.fingerDrag(page, [120, 100], [200, 100]);
  const shot = await farbix.screen(page);
  for (let x = 121; x < 200; x++) assert.deepEqual(shot.pixel(x, 100), colour(46), `the stroke at (${x}, 100)`);
  assert.deepEqual(shot.pixel(160, 110), colour(31), "nothing painted beside the stroke");

  // The save dialog, its name typed on the device's keyboard, the size 1.
  await farbix.fingerTap(page, ...farbix.button("save"));
  assert.ok(await farbix.waitScreen(page, farbix.lettering(64, 12, "         Zapisz         ", colour(31), colour(55))),
            "the save dialog asks for a name");
  await tap(page, "Keyboard");
  assert.equal(await focused(page), "key-input", "Keyboard focuses a text field, which brings up the device's keyboard");
  assert.ok(await page.locator("#key-input").isVisible());
  await deviceKeyboardTypes(page, "phone");
  await farbix.waitFrames(page, 20);
  assert.equal(await page.locator("#key-input").inputValue(), "", "the typed text went to paint, not into the field");
  await tap(page, "Enter");
  assert.ok(await farbix.waitScreen(page, farbix.lettering(64, 12, "Obslugiwane rozdzielczosci", colour(30), colour(54))),
            "Enter takes the name: the size screen");
  await tap(page, "1");
  await page.waitForFunction(() => Module.pictures.list().includes("phone.bmp"));
  // The note comes once the browser's storage holds the picture too.
  await page.waitForFunction(() => /phone\.bmp saved/.test(document.getElementById("status").textContent));
  assert.match(await page.locator("#status").textContent(), /phone\.bmp saved.*\(257078 bytes\)/, "saved at 640 x 400");
  await tap(page, "Notes");
  const listed = page.locator("#note-list li", { hasText: "phone.bmp saved" }).locator("a");
  assert.equal(await listed.getAttribute("download"), "phone.png", "Notes keeps the saved note with its PNG");
  await page.locator("#notes .close").tap();
  assert.equal(await focusOnCanvas(page), "canvas", "the keys are paint's again");
  assert.deepEqual(page.errors, []);
  await context.close();
});

// A finger held on a page button for the given time, then lifted.
async function hold(page, name, milliseconds) {
  const box = await touchKey(page, name).boundingBox();
  const cdp = await page.context().newCDPSession(page);
  const point = { x: box.x + box.width / 2, y: box.y + box.height / 2, id: 1 };
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
  await page.waitForTimeout(milliseconds);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
  await farbix.waitFrames(page, 6);
}

test("a held arrow repeats; the on-screen keyboard's Enter and Backspace reach paint", { skip, timeout: TestTime }, async () => {
  const context = await site.browser.newContext(Phone);
  const page = await farbix.openPage(context, site.server.url);
  assert.ok(await farbix.waitForStartPicture(page));
  assert.ok(!(await page.locator("#loading").isVisible()), "the loading line goes once the program shows");
  await tap(page, "Enter");
  assert.ok(await farbix.waitScreen(page, splashShown));
  // The presses paint took (the host takes a key by preventing its default).
  await page.evaluate(() => {
    window.taken = [];
    window.addEventListener("keydown", (event) => { if (event.defaultPrevented) window.taken.push(event.key); });
  });
  const taken = () => page.evaluate(() => window.taken.splice(0));
  await tap(page, "Right");
  assert.deepEqual(await taken(), ["ArrowRight"], "a tap is one press");
  await hold(page, "Right", 1200);
  const held = await taken();
  assert.ok(held.length >= 4 && held.every((key) => key === "ArrowRight"), `a held arrow repeats: ${held}`);
  await tap(page, "Left");
  assert.deepEqual(await taken(), ["ArrowLeft"], "after a hold, a tap is one press again");

  // A save named "ab": "abc" typed, one Backspace, Enter, the size 2, with
  // the keys an on-screen keyboard sends for Backspace and Enter (no code).
  await tap(page, "Enter");
  assert.ok(await farbix.waitScreen(page, toolbarShown));
  await farbix.fingerTap(page, ...farbix.button("save"));
  assert.ok(await farbix.waitScreen(page, farbix.lettering(64, 12, "         Zapisz         ", colour(31), colour(55))));
  await tap(page, "Keyboard");
  await deviceKeyboardTypes(page, "abc");
  await farbix.waitFrames(page, 12);
  const deviceKey = (key) => page.evaluate((key) => {
    const field = document.getElementById("key-input");
    for (const type of ["keydown", "keyup"])
      field.dispatchEvent(new KeyboardEvent(type, { key, code: "", bubbles: true, cancelable: true }));
  }, key);
  await deviceKey("Backspace");
  await farbix.waitFrames(page, 4);
  await deviceKey("Enter");
  assert.ok(await farbix.waitScreen(page, farbix.lettering(64, 12, "Obslugiwane rozdzielczosci", colour(30), colour(54))),
            "the on-screen keyboard's Enter takes the name");
  await tap(page, "2");
  await page.waitForFunction(() => Module.pictures.list().includes("ab.bmp"));
  assert.deepEqual(await page.evaluate(() => Module.pictures.list()), ["ab.bmp"], "Backspace took the c away");
  // A tap on the screen takes the keys back, the field stays where it was;
  // Keyboard brings it back, and once more takes it away.
  await farbix.fingerTap(page, 160, 120);
  assert.equal(await focused(page), "canvas");
  assert.ok(await page.locator("#key-input").isVisible(), "the field stays, the page does not move under the finger");
  await tap(page, "Keyboard");
  assert.equal(await focused(page), "key-input");
  await tap(page, "Keyboard");
  assert.equal(await focused(page), "canvas");
  assert.ok(!(await page.locator("#key-input").isVisible()), "Keyboard again takes the field away");
  assert.deepEqual(page.errors, []);
  await context.close();
});

// The boxes of the page's buttons (those shown), the canvas, its area, the
// message lines and the viewport.
async function boxes(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden";
    const name = (element) => element.getAttribute("aria-label") || element.textContent.trim();
    return {
      viewport: { width: innerWidth, height: innerHeight },
      scroll: { width: document.documentElement.scrollWidth, height: document.getElementById("page").scrollHeight },
      buttons: Array.from(document.querySelectorAll("#page button, #page a")).filter(shown)
        .map((element) => ({ name: name(element), ...box(element) })),
      canvas: box(document.getElementById("canvas")),
      area: box(document.getElementById("screen-area")),
      lines: Array.from(document.querySelectorAll("#messages p")).filter(shown).map((element) => ({ name: element.id, ...box(element) })),
    };
  });
}

function inside(box, viewport) {
  return box.left >= -0.5 && box.top >= -0.5 && box.right <= viewport.width + 0.5 && box.bottom <= viewport.height + 0.5;
}

function overlap(a, b) {
  return Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
}

const Layouts = [
  { name: "a phone upright", options: Phone, strip: true },
  { name: "a phone on its side", options: PhoneAcross, strip: true },
  { name: "a laptop", options: Laptop, strip: false },
  { name: "a laptop with the touch keys shown", options: Laptop, strip: true, showKeys: true },
];

test("the page's boxes: every button in sight, nothing over the canvas or another button, the canvas as large as fits at 4:3, Help and Notes in sight",
     { skip, timeout: TestTime }, async () => {
  for (const layout of Layouts) {
    const context = await site.browser.newContext(layout.options);
    const page = await farbix.openPage(context, site.server.url);
    assert.ok(await farbix.waitForStartPicture(page), `${layout.name}: the start picture`);
    if (layout.showKeys) await page.click("#keys-button");
    assert.equal(await page.locator("#keys").isVisible(), layout.strip, `${layout.name}: the touch keys shown or not`);
    await page.evaluate(() => Module.farbix.note("A note beside the screen."));
    const seen = await boxes(page);
    const { viewport, canvas, area } = seen;
    const names = seen.buttons.map((b) => b.name);
    for (const name of ["Open pictures…", "Touch keys", "Full screen", "Notes", "Help", "The plot demo"].concat(layout.strip ? TouchKeys : []))
      assert.ok(names.includes(name), `${layout.name}: the button ${name} is shown`);
    for (const item of seen.buttons.concat(seen.lines)) {
      assert.ok(inside(item, viewport), `${layout.name}: ${item.name} lies inside the viewport: ${JSON.stringify(item)}`);
      assert.ok(!overlap(item, canvas), `${layout.name}: ${item.name} is clear of the canvas`);
    }
    seen.buttons.forEach((a, i) => seen.buttons.slice(i + 1).forEach((b) =>
      assert.ok(!overlap(a, b), `${layout.name}: ${a.name} and ${b.name} do not overlap`)));
    assert.ok(inside(canvas, viewport), `${layout.name}: the canvas lies inside the viewport`);
    assert.ok(Math.abs(canvas.width * 3 - canvas.height * 4) <= 4, `${layout.name}: the canvas is 4:3 (${canvas.width} x ${canvas.height})`);
    assert.ok(Math.abs(canvas.width - area.width) <= 1 || Math.abs(canvas.height - area.height) <= 1,
              `${layout.name}: the canvas fills its area's width or height (${canvas.width} x ${canvas.height} in ${area.width} x ${area.height})`);
    assert.ok(canvas.width >= 0.5 * viewport.width || canvas.height >= 0.55 * viewport.height,
              `${layout.name}: the canvas takes the most of the window (${canvas.width} x ${canvas.height})`);
    assert.ok(seen.scroll.width <= viewport.width && seen.scroll.height <= viewport.height,
              `${layout.name}: the first screenful needs no scrolling (${JSON.stringify(seen.scroll)})`);

    for (const [button, panel] of [["#help-button", "#help"], ["#notes-button", "#notes"]]) {
      await page.click(button);
      const box = await page.locator(panel).boundingBox();
      assert.ok(await page.locator(panel).isVisible() && inside({ ...box, right: box.x + box.width, bottom: box.y + box.height, left: box.x, top: box.y }, viewport),
                `${layout.name}: ${panel} opens inside the viewport: ${JSON.stringify(box)}`);
      await page.locator(panel + " .close").click();
      assert.ok(!(await page.locator(panel).isVisible()), `${layout.name}: ${panel} closes with its button`);
    }
    assert.match(await page.locator("#note-list").textContent(), /A note beside the screen\./);
    assert.deepEqual(page.errors, []);
    await context.close();
  }
});

test("the keys come back to paint after Help, the picker, the page's buttons and a drop; Tab reaches every button",
     { skip, timeout: TestTime }, async () => {
  const context = await site.browser.newContext(Laptop);
  const page = await farbix.openPage(context, site.server.url);
  assert.ok(await farbix.waitForStartPicture(page), "the start picture shows");
  assert.ok(!(await page.locator("#keys").isVisible()), "no touch keys on a laptop");

  await page.click("#help-button");
  assert.ok(await page.locator("#help").isVisible(), "Help opens");
  assert.match(await page.locator("#help .glossary").textContent(), /Zapisz\s*Save/);
  await page.locator("#help .close").click();
  assert.equal(await focusOnCanvas(page), "canvas");
  await farbix.keys(page, "x");
  assert.ok(await farbix.waitScreen(page, splashShown), "after Help, x leaves the start picture");

  await page.click("#open-picture");
  await page.waitForFunction(() => document.activeElement.id === "canvas");
  await farbix.keys(page, "Enter");
  assert.ok(await farbix.waitScreen(page, toolbarShown), "after the picker was cancelled, Enter shows the toolbar");

  // From the keyboard: each button used with Enter gives the keys back.
  for (const id of ["keys-button", "keys-button", "full-screen"]) {
    await page.focus("#" + id);
    await page.keyboard.press("Enter");
    if (id === "full-screen") await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.equal(await focused(page), "canvas", `after ${id}, the keys are paint's`);
  }
  await page.keyboard.press("F11");
  await page.waitForFunction(() => document.fullscreenElement === null);
  // Esc closes the panels and is not paint's.
  for (const id of ["help-button", "notes-button"]) {
    await page.focus("#" + id);
    await page.keyboard.press("Enter");
    await page.keyboard.press("Escape");
    assert.equal(await focusOnCanvas(page), "canvas", `after ${id}'s panel, the keys are paint's`);
  }
  await farbix.waitFrames(page);
  assert.equal(await page.evaluate(() => window.farbixExitCode), undefined, "the panels' Esc did not end paint");
  // A drop while a button has the focus.
  await page.focus("#help-button");
  const picture = farbix.bmpFile(2, 2, farbix.DefaultDac.map((entry) => entry.map((v) => 4 * v)), [1, 2, 3, 4]);
  const transfer = await page.evaluateHandle((data) => {
    const files = new DataTransfer();
    files.items.add(new File([new Uint8Array(data)], "drop.bmp", { type: "image/bmp" }));
    return files;
  }, Array.from(picture));
  await page.dispatchEvent("#screen", "drop", { dataTransfer: transfer });
  await page.waitForFunction(() => Module.pictures.list().includes("drop.bmp"));
  assert.equal(await focused(page), "canvas", "after a drop, the keys are paint's");

  // The touch keys clicked with the mouse never take the focus; their keys
  // are paint's: Enter hides the toolbar, Enter shows it again.
  await page.click("#keys-button");
  await page.mouse.click(...(await farbix.pagePoint(page, 160, 100)));
  for (const [name, shows] of [["Enter", [[40, 120, colour(31)]]], ["Enter", toolbarShown]]) {
    await touchKey(page, name).click();
    assert.equal(await focused(page), "canvas", `the touch key ${name} left the focus on paint`);
    assert.ok(await farbix.waitScreen(page, shows), `the touch key ${name} reached paint`);
  }

  // Tab goes round every button of the page.
  const buttons = await page.evaluate(() => Array.from(document.querySelectorAll("#page button, #page a"))
    .filter((element) => element.getClientRects().length > 0).map((element) => element.getAttribute("aria-label") || element.textContent.trim()));
  await page.focus("#canvas");
  const reached = new Set();
  for (let i = 0; i < 2 * buttons.length + 4; i++) {
    await page.keyboard.press("Tab");
    reached.add(await page.evaluate(() => document.activeElement.getAttribute("aria-label") || document.activeElement.textContent.trim()));
  }
  for (const name of buttons) assert.ok(reached.has(name), `Tab reaches ${name}`);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test("a note shows below the screen, fades after a few seconds, and stays in Notes", { skip, timeout: TestTime }, async () => {
  const context = await site.browser.newContext(Laptop);
  const page = await farbix.openPage(context, site.server.url);
  assert.ok(await farbix.waitForStartPicture(page));
  await page.evaluate(() => Module.farbix.note("First note."));
  await page.evaluate(() => Module.farbix.note("Second note."));
  assert.equal(await page.locator("#status").textContent(), "Second note.");
  assert.ok(await page.locator("#status").evaluate((element) => !element.classList.contains("faded")), "the note is in sight");
  await page.waitForFunction(() => document.getElementById("status").classList.contains("faded"), null, { timeout: 15000 });
  await page.click("#notes-button");
  const listed = await page.locator("#note-list li").allTextContents();
  assert.equal(listed.length, 2);
  assert.match(listed[0], /First note\.$/);
  assert.match(listed[1], /Second note\.$/);
  await page.keyboard.press("Escape");
  assert.equal(await focusOnCanvas(page), "canvas");
  await context.close();
});

test("paint's end: the lines it wrote once its screen was up show over the screen, its start-up lines do not",
     { skip, timeout: TestTime }, async () => {
  for (const late of [[], ["paint: a line written late"]]) {
    const context = await site.browser.newContext(Laptop);
    const page = await farbix.openPage(context, site.server.url);
    assert.ok(await farbix.waitForStartPicture(page));
    await farbix.keys(page, "x");
    for (const line of late) await page.evaluate((line) => Module.print(line), line);
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => window.farbixExitCode !== undefined);
    assert.ok(await page.locator("#ended").isVisible());
    if (late.length) assert.equal(await page.locator("#last-lines").textContent(), late.join("\n"));
    else assert.ok(!(await page.locator("#last-lines").isVisible()), "nothing written late: no lines shown");
    assert.match(await page.locator("#console").textContent(), /- Mouse = OK/, "the start-up lines stay on the text screen");
    await context.close();
  }
});

// Waits until fn, run in the page, gives a true value, across the page's
// own reloads.
async function until(page, fn, arg, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      // A call into a page that is being replaced may never come back.
      let timer;
      const late = new Promise((resolve) => { timer = setTimeout(resolve, 5000, null); });
      const value = await Promise.race([page.evaluate(fn, arg), late]);
      clearTimeout(timer);
      if (value) return value;
    } catch (error) {
      if (!/context was destroyed|navigat|Target closed/i.test(error.message)) throw error;
    }
    if (Date.now() > end) throw new Error("timed out waiting for " + fn);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The files a first visit keeps, by the site's service worker.
function keptAtInstall(root) { return readFileSync(join(root, "sw.js"), "utf8").match(/"kept": "at install"/g).length; }

// The name of the cache of the page's service worker once it holds count
// files, the only one; null before.
function keptWhole(count) {
  return (async () => {
    const names = await caches.keys();
    if (names.length !== 1 || !navigator.serviceWorker.controller) return null;
    const kept = await (await caches.open(names[0])).keys();
    return kept.length === count ? names[0] : null;
  })();
}

test("offline after one visit, installable, and a rebuild taken whole at the next visit", { skip, timeout: TestTime }, async () => {
  const copy = farbix.copySite();
  const ownSite = await farbix.serveSite(copy);
  const context = await farbix.launchProfile(Laptop);
  try {
    const page = await farbix.openPage(context, ownSite.url);
    assert.ok(await farbix.waitForStartPicture(page), "the first visit");
    const firstCache = await until(page, keptWhole, keptAtInstall(copy));
    const cdp = await context.newCDPSession(page);
    assert.deepEqual((await cdp.send("Page.getInstallabilityErrors")).installabilityErrors, [], "the browser can install the page");
    const manifest = await cdp.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, []);
    assert.equal(JSON.parse(manifest.data).display, "standalone");

    await context.setOffline(true);
    await page.reload();
    assert.ok(await farbix.waitForStartPicture(page), "with no network the page starts: the start picture");
    await farbix.keys(page, "x");
    assert.ok(await farbix.waitScreen(page, splashShown), "and paint runs");
    await context.setOffline(false);

    // A new build with a changed file, served where the old one was.
    appendFileSync(join(copy, "page.js"), '\nwindow.farbixTestBuild = "second";\n');
    farbix.finishSite(copy);
    await page.reload();
    assert.ok(await farbix.waitForStartPicture(page));
    assert.equal(await page.evaluate(() => window.farbixTestBuild), undefined, "this visit runs the old build whole");
    await until(page, async () => !!(await navigator.serviceWorker.getRegistration()).waiting);
    await page.reload();
    await until(page, () => window.farbixTestBuild === "second");
    assert.ok(await farbix.waitForStartPicture(page), "the next visit runs the new build");
    const secondCache = await until(page, keptWhole, keptAtInstall(copy));
    assert.notEqual(secondCache, firstCache, "the new build is kept under a name of its own, the old one gone");
    const worker = readFileSync(join(copy, "sw.js"), "utf8");
    assert.ok(worker.includes(JSON.stringify(secondCache.replace(/^farbix-/, ""))), "the cache is named by the build's version");

    await context.setOffline(true);
    await page.reload();
    await until(page, () => window.farbixTestBuild === "second");
    assert.ok(await farbix.waitForStartPicture(page), "offline again, on the new build");
    assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
    await ownSite.close();
    rmSync(copy, { recursive: true, force: true });
  }
});

// A TCP relay in front of a server that counts the bytes the server sends.
function countingRelay(target) {
  const { hostname, port } = new URL(target);
  const counted = { bytes: 0 };
  const relay = createServer((client) => {
    const upstream = connect(Number(port), hostname);
    upstream.on("data", (chunk) => { counted.bytes += chunk.length; });
    client.pipe(upstream);
    upstream.pipe(client);
    client.on("error", () => upstream.destroy());
    upstream.on("error", () => client.destroy());
  });
  return new Promise((done) => relay.listen(0, "127.0.0.1", () => done({
    url: `http://127.0.0.1:${relay.address().port}/`, counted,
    close: () => new Promise((closed) => { relay.close(closed); }),
  })));
}

test("a first visit of paint costs at most 120 KB on the wire", { skip, timeout: TestTime }, async (t) => {
  const relay = await countingRelay(site.server.url);
  const context = await site.browser.newContext(Laptop);
  try {
    const page = await farbix.openPage(context, relay.url);
    assert.ok(await farbix.waitForStartPicture(page));
    await until(page, keptWhole, keptAtInstall(farbix.WebBuild));
    await page.waitForTimeout(500);
    t.diagnostic(`a first visit took ${relay.counted.bytes} bytes`);
    assert.ok(relay.counted.bytes <= 120 * 1024, `a first visit took ${relay.counted.bytes} bytes`);
  } finally {
    await context.close();
    await relay.close();
  }
});

// One request to the suite's server: status, headers and body.
function ask(url, headers = {}, method = "GET") {
  return new Promise((done, failed) => {
    const call = request(url, { method, headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => done({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    call.on("error", failed);
    call.end();
  });
}

test("the server gives a file's compressed copy to a browser that takes it, and a 304 for an unchanged one",
     { skip, timeout: TestTime }, async () => {
  const file = (name) => readFileSync(join(farbix.WebBuild, name));
  const cases = [
    { path: "paint.wasm", accept: "gzip, deflate, br", encoding: "br", body: file("paint.wasm.br"), type: "application/wasm" },
    { path: "paint.wasm", accept: "gzip", encoding: "gzip", body: file("paint.wasm.gz"), type: "application/wasm" },
    { path: "paint.wasm", accept: "br;q=0, gzip;q=0.5", encoding: "gzip", body: file("paint.wasm.gz"), type: "application/wasm" },
    { path: "paint.wasm", accept: "", encoding: undefined, body: file("paint.wasm"), type: "application/wasm" },
    { path: "", accept: "gzip", encoding: "gzip", body: file("index.html.gz"), type: "text/html; charset=utf-8" },
    { path: "farbix.webmanifest", accept: "br", encoding: "br", body: file("farbix.webmanifest.br"), type: "application/manifest+json" },
    { path: "icon-192.png", accept: "br", encoding: undefined, body: file("icon-192.png"), type: "image/png" },
  ];
  for (const c of cases) {
    const answer = await ask(site.server.url + c.path, c.accept ? { "accept-encoding": c.accept } : {});
    const what = `${c.path || "/"} with Accept-Encoding "${c.accept}"`;
    assert.equal(answer.status, 200, what);
    assert.equal(answer.headers["content-encoding"], c.encoding, what);
    assert.equal(answer.headers["content-type"], c.type, what);
    assert.ok(answer.body.equals(c.body), `${what}: the file's bytes`);
    assert.match(answer.headers.vary || "", /Accept-Encoding/);
    const again = await ask(site.server.url + c.path, { "accept-encoding": c.accept, "if-none-match": answer.headers.etag });
    assert.equal(again.status, 304, `${what}: asked again with its tag`);
    assert.equal(again.body.length, 0);
  }
  const head = await ask(site.server.url + "paint.js", { "accept-encoding": "gzip" }, "HEAD");
  assert.equal(head.status, 200);
  assert.equal(Number(head.headers["content-length"]), file("paint.js.gz").length);
  for (const path of ["missing.js", "..%2f..%2fetc%2fpasswd", "%2e%2e/%2e%2e/etc/passwd"])
    assert.equal((await ask(site.server.url + path)).status, 404, path);
});

// The texts paint shows on its screens and its text screen, from its
// sources: the rows of its text tables and its console lines.
function programTexts() {
  const texts = new Set();
  for (const folder of ["editor", "dialogs", "canvas", "sprites"])
    for (const name of readdirSync(join(farbix.Source, folder)).filter((n) => n.endsWith(".cpp"))) {
      const source = readFileSync(join(farbix.Source, folder, name), "utf8").replace(/^\s*\/\/.*$/gm, "");
      const rows = /\{[^{}"]*,\s*"((?:[^"\\]|\\.)+)"\s*\}/g;
      const lines = /ConsoleWriteLine\(\s*"((?:[^"\\]|\\.)+)"/g;
      for (const pattern of [rows, lines])
        for (const [, text] of source.matchAll(pattern))
          if (/[A-Za-z]{2}/.test(text) && !/\\|\.dat$|^[a-z-]+(-\d+x?)?$/.test(text)) texts.add(text.trim().replace(/\s+/g, " "));
    }
  return [...texts];
}

test("Help's glossary has every text paint shows, each with its meaning", async () => {
  const page = readFileSync(join(farbix.Source, "web", "index.html"), "utf8");
  const body = page.slice(page.indexOf('<table class="glossary"'), page.indexOf("</table>"));
  const rows = [...body.matchAll(/<td lang="pl">([^<]*)<\/td><td>([^<]+)<\/td>/g)];
  const unescape = (text) => text.replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
  const shown = rows.map(([, polish]) => unescape(polish).replace(/\s+/g, " ")).join(" | ");
  const texts = programTexts();
  assert.ok(texts.length >= 30, `the program's texts found in its sources: ${texts.length}`);
  for (const text of texts) assert.ok(shown.includes(text), `the glossary has "${text}"`);
  for (const [, polish, english] of rows) assert.ok(english.trim().length > 2, `"${polish}" has its meaning`);
});
