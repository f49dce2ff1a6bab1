// What the browser tests share: the web build served from inside the test,
// Debian's Chromium through playwright-core, a person's mouse and keys on
// the 320 x 200 screen (each input seen by the program's frames before the
// next), the canvas read back, and the data the programs are built with
// (colour table, character shapes, button rectangles) read from the sources.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

export const Source = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const WebBuild = resolve(process.env.FARBIX_WEB_BUILD || join(Source, "build-web"));
export const NativeBuild = resolve(process.env.FARBIX_NATIVE_BUILD || join(Source, "build"));
export const ScreenWidth = 320;
export const ScreenHeight = 200;

// Why the browser tests cannot run here, or null when they can.
export function missing() {
  if (!existsSync(join(WebBuild, "paint.js"))) return `no web build in ${WebBuild} (make web)`;
  if (!existsSync(join(Source, "node_modules", "playwright-core"))) return "no playwright-core (npm ci)";
  if (!existsSync(chromiumPath())) return `no Chromium at ${chromiumPath()}`;
  return null;
}

function chromiumPath() { return process.env.CHROMIUM || "/usr/bin/chromium"; }

// --- the site, served on 127.0.0.1 ------------------------------------------

const Types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
  ".css": "text/css", ".wasm": "application/wasm", ".data": "application/octet-stream", ".png": "image/png",
};

// Serves the files of root (and nothing outside it) on a free port of
// 127.0.0.1; resolves to { url, close }.
export function serve(root) {
  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": Types[extname(file)] || "application/octet-stream",
                              "cache-control": "no-store" });
    response.end(readFileSync(file));
  });
  return new Promise((done) => {
    server.listen(0, "127.0.0.1", () => {
      done({ url: `http://127.0.0.1:${server.address().port}/`,
             close: () => new Promise((closed) => server.close(closed)) });
    });
  });
}

// The site (served by serveWith: serve or serveSite) and a browser for the
// tests of one file: started before them (unless skipped), closed after
// them; { server, browser } once started.
export function site(skip, serveWith = serve) {
  const started = { server: null, browser: null };
  before(async () => {
    if (skip) return;
    started.server = await serveWith(WebBuild);
    started.browser = await launch();
  });
  after(async () => {
    if (started.browser) await started.browser.close();
    if (started.server) await started.server.close();
  });
  return started;
}

// The site served by the suite's own server (scripts/web_serve.py, as make
// web-serve runs it) on a free port of 127.0.0.1; resolves to { url, close }.
export function serveSite(root) {
  const server = spawn("python3", [join(Source, "scripts", "web_serve.py"), "--port", "0", root],
                       { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((done, failed) => {
    let text = "";
    server.on("error", failed);
    server.on("exit", (code) => failed(new Error(`web_serve.py ended with ${code} before serving`)));
    server.stdout.on("data", (chunk) => {
      text += chunk;
      const line = /^(http:\/\/[^\s]+)\n/.exec(text);
      if (!line) return;
      server.removeAllListeners("exit");
      done({ url: line[1], close: () => new Promise((closed) => {
        server.on("exit", closed);
        server.kill();
      }) });
    });
  });
}

// A copy of the web build's site (its top folder's files a browser loads)
// to change and serve; removed by the caller.
export function copySite() {
  const copy = mkdtempSync(join(tmpdir(), "farbix-site-"));
  for (const name of readdirSync(WebBuild))
    if (/\.(html|css|js|wasm|data|webmanifest|png)(\.gz|\.br)?$/.test(name)) cpSync(join(WebBuild, name), join(copy, name), { preserveTimestamps: true });
  return copy;
}

// The site step of the build (web/site.py) run again on a site.
export function finishSite(root) {
  const run = spawnSync("python3", [join(Source, "web", "site.py"), root, Source], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`site.py ended with ${run.status}: ${run.stderr}`);
}

const ChromiumArgs = ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
                      "--disable-sync", "--no-first-run", "--disable-default-apps"];

async function chromium() {
  return (await import(join(Source, "node_modules", "playwright-core", "index.mjs"))).chromium;
}

export async function launch() {
  return (await chromium()).launch({ executablePath: chromiumPath(), args: ChromiumArgs });
}

// A browser with a profile of its own in a new folder, as a person's is
// (kept across its pages, and not a private window); resolves to the
// context, whose close also removes the folder.
export async function launchProfile(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), "farbix-profile-"));
  const context = await (await chromium()).launchPersistentContext(profile, {
    executablePath: chromiumPath(), args: ChromiumArgs, ...options });
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return context;
}

// A page of the site whose errors fail the test that reads them.
export async function openPage(context, url) {
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  await page.goto(url);
  return page;
}

// --- time: the program's frames ------------------------------------------------

export async function frames(page) { return page.evaluate(() => window.farbixFrames || 0); }

// Waits until the program has shown `count` more frames, so that it has
// seen what came before (the editor samples its input once a frame).
export async function waitFrames(page, count = 3) {
  const until = (await frames(page)) + count;
  await page.waitForFunction((n) => (window.farbixFrames || 0) >= n, until);
}

// --- a person's input on the screen --------------------------------------------

// The page point at the middle of screen pixel (x, y).
export async function pagePoint(page, x, y) {
  const box = await page.locator("#canvas").boundingBox();
  return [box.x + (x + 0.5) * box.width / ScreenWidth, box.y + (y + 0.5) * box.height / ScreenHeight];
}

export async function move(page, x, y) {
  await page.mouse.move(...(await pagePoint(page, x, y)));
  await waitFrames(page);
}

export async function click(page, [x, y], button = "left") {
  await move(page, x, y);
  await page.mouse.down({ button });
  await waitFrames(page);
  await page.mouse.up({ button });
  await waitFrames(page);
}

export async function drag(page, [x0, y0], [x1, y1], steps = 8) {
  await move(page, x0, y0);
  await page.mouse.down();
  await waitFrames(page);
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(...(await pagePoint(page, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)));
    await waitFrames(page, 2);
  }
  await page.mouse.up();
  await waitFrames(page);
}

// A finger drawn across the canvas, through the browser's own touch input
// (the page's context needs hasTouch).
export async function fingerDrag(page, [x0, y0], [x1, y1], steps = 8) {
  const cdp = await page.context().newCDPSession(page);
  const touch = async (type, x, y) => cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: type === "touchEnd" ? [] : [{ ...xy(await pagePoint(page, x, y)), id: 1 }],
  });
  const xy = ([x, y]) => ({ x, y });
  await touch("touchStart", x0, y0);
  await waitFrames(page);
  for (let i = 1; i <= steps; i++) {
    await touch("touchMove", x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    await waitFrames(page, 2);
  }
  await touch("touchEnd");
  await waitFrames(page);
  await cdp.detach();
}

// A finger's tap on screen pixel (x, y): down and up at once, quicker than
// a frame.
export async function fingerTap(page, x, y) {
  const cdp = await page.context().newCDPSession(page);
  const [px, py] = await pagePoint(page, x, y);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: px, y: py, id: 1 }] });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await waitFrames(page);
  await cdp.detach();
}

// Two fingers put down together at screen pixel (x, y), held for a few
// frames and lifted: the right button's click.
export async function twoFingerTap(page, x, y) {
  const cdp = await page.context().newCDPSession(page);
  const [px, py] = await pagePoint(page, x, y);
  await cdp.send("Input.dispatchTouchEvent", {
    type: "touchStart", touchPoints: [{ x: px, y: py, id: 1 }, { x: px + 3, y: py, id: 2 }],
  });
  await waitFrames(page);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await waitFrames(page);
  await cdp.detach();
}

// Keys one at a time, each seen by the program before the next (its loops
// take one key a pass and drop the rest).
export async function keys(page, ...names) {
  for (const name of names) {
    await page.keyboard.press(name);
    await waitFrames(page);
  }
}

export async function type(page, text) { await keys(page, ...Array.from(text)); }

// --- the screen read back -------------------------------------------------------

// The canvas's RGBA bytes and size.
export async function screen(page) {
  const { width, height, bytes } = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, bytes: Array.from(data) };
  });
  return { width, height, pixel: (x, y) => bytes.slice(4 * (y * width + x), 4 * (y * width + x) + 3) };
}

// Waits until the screen shows one of the alternatives, each a list of
// [x, y, [r, g, b]] rows, with at most `allowed` rows of it different;
// resolves to true, or false when none did within the time.
export async function waitScreenOneOf(page, alternatives, { allowed = 0, timeout = 10000 } = {}) {
  try {
    await page.waitForFunction(([choices, allowed]) => {
      const canvas = document.getElementById("canvas");
      const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      return choices.some((rows) => {
        let different = 0;
        for (const [x, y, rgb] of rows) {
          const at = 4 * (y * canvas.width + x);
          if (data[at] !== rgb[0] || data[at + 1] !== rgb[1] || data[at + 2] !== rgb[2]) different++;
        }
        return different <= allowed;
      });
    }, [alternatives, allowed], { timeout, polling: 50 });
    return true;
  } catch {
    return false;
  }
}

export function waitScreen(page, rows, options) { return waitScreenOneOf(page, [rows], options); }

// --- the data the programs are built with ---------------------------------------

function table(name) {
  const text = readFileSync(join(Source, "devices", "tables.cpp"), "utf8");
  const start = text.indexOf(name);
  const body = text.slice(text.indexOf("{", start), text.indexOf("};", start)).replace(/\/\/[^\n]*/g, "");
  return body.match(/0x[0-9A-Fa-f]+|\d+/g).map(Number);
}

// The default colour table, 6-bit red, green, blue per entry.
export const DefaultDac = (() => {
  const values = table("DefaultDac[256][3]");
  return Array.from({ length: 256 }, (_, i) => values.slice(3 * i, 3 * i + 3));
})();
export const Glyphs = table("GlyphTable[128 * 8]");

// The colour the page shows for a 6-bit colour-table entry.
export function shown(entry) { return entry.map((v) => Math.floor((v * 255 + 31) / 63)); }
export function defaultColour(index) { return shown(DefaultDac[index]); }

// The start picture (dat/new.dat) in the plain colours or red and blue
// swapped, as it blinks; every 5th pixel, the cursor's few allowed.
const startPicture = (() => {
  const bytes = readFileSync(join(Source, "dat", "new.dat"));
  const width = bytes.readUInt16LE(0) + 1;
  const plain = [], swapped = [];
  for (let y = 0; y < ScreenHeight; y++)
    for (let x = y % 5; x < ScreenWidth; x += 5) {
      const [r, g, b] = DefaultDac[bytes[4 + y * width + x]];
      plain.push([x, y, shown([r, g, b])]);
      swapped.push([x, y, shown([b, g, r])]);
    }
  return [plain, swapped];
})();

export function waitForStartPicture(page) { return waitScreenOneOf(page, startPicture, { allowed: 40 }); }

// The middle of a button of the editor's table (editor/areas.cpp).
export function button(name) {
  const text = readFileSync(join(Source, "editor", "areas.cpp"), "utf8");
  const body = text.slice(text.indexOf("ButtonAreas[ButtonAreaCount] = {"));
  const row = new RegExp(`\\{Area\\w+,\\s*"${name}",\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),`).exec(body);
  if (!row) throw new Error(`no button ${name} in editor/areas.cpp`);
  const [x1, x2, y1, y2] = row.slice(1).map(Number);
  return [Math.floor((x1 + x2) / 2), Math.floor((y1 + y2) / 2)];
}

// The pixels of text lettered at (x, y) with the 8 x 8 shapes on a filled
// background, as [x, y, rgb] rows.
export function lettering(x, y, text, colour, background) {
  const rows = [];
  Array.from(text).forEach((character, i) => {
    for (let r = 0; r < 8; r++) {
      const bits = Glyphs[8 * character.charCodeAt(0) + r];
      for (let b = 7; b >= 0; b--) rows.push([x + 8 * i + (8 - b), y + r, (bits >> b) & 1 ? colour : background]);
    }
  });
  return rows;
}

// --- pictures -----------------------------------------------------------------

// A DAT picture's bytes: highest column and row, then the rows from the top.
export function datFile(width, height, pixels) {
  const bytes = Buffer.alloc(4 + width * height);
  bytes.writeUInt16LE(width - 1, 0);
  bytes.writeUInt16LE(height - 1, 2);
  Buffer.from(pixels).copy(bytes, 4);
  return bytes;
}

// The BMP file the suite writes for a picture (top row first) with an 8-bit
// palette of [r, g, b] entries: header, palette, rows bottom-up padded to 4.
export function bmpFile(width, height, palette, pixels) {
  const padding = (4 - (width % 4)) % 4;
  const image = (width + padding) * height;
  const bytes = Buffer.alloc(54 + 1024 + image);
  bytes.write("BM", 0, "latin1");
  bytes.writeUInt32LE(54 + 1024 + image, 2);
  bytes.writeUInt32LE(54 + 1024, 10);
  bytes.writeUInt32LE(40, 14);
  bytes.writeInt32LE(width, 18);
  bytes.writeInt32LE(height, 22);
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(8, 28);
  bytes.writeUInt32LE(image, 34);
  bytes.writeUInt32LE(3937, 38);
  bytes.writeUInt32LE(3937, 42);
  palette.forEach(([r, g, b], i) => bytes.set([b, g, r, 0], 54 + 4 * i));
  for (let k = 0; k < height; k++)
    Buffer.from(pixels.slice((height - 1 - k) * width, (height - k) * width)).copy(bytes, 1078 + k * (width + padding));
  return bytes;
}

// The desktop writer's BMP of a DAT picture with the default colours: the
// native build's dat2bmp run on it with its questions answered; null when
// there is no native build.
export function desktopBmp(width, height, pixels) {
  const program = join(NativeBuild, "dat2bmp");
  if (!existsSync(program)) return null;
  const work = mkdtempSync(join(tmpdir(), "farbix-web-"));
  try {
    writeFileSync(join(work, "in.dat"), datFile(width, height, pixels));
    const run = spawnSync(program, [], { cwd: work, input: "in.dat\nout.bmp\n\n",
                                         env: { ...process.env, DISPLAY: "", WAYLAND_DISPLAY: "" } });
    if (run.status !== 0) throw new Error(`dat2bmp ended with ${run.status}: ${run.stderr}`);
    return readFileSync(join(work, "out.bmp"));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// --- paint's screens ------------------------------------------------------------

// Past the start picture (plain colours) to the editor with its toolbar.
export async function startEditor(page) {
  assert.ok(await waitForStartPicture(page), "the start picture shows");
  await move(page, 160, 100);
  await keys(page, "x");
  assert.ok(await waitScreen(page, [[250, 20, defaultColour(31)]]), "a key leaves the start picture for the splash");
  await keys(page, "Enter");
  assert.ok(await waitScreen(page, [[11, 194, defaultColour(46)]]), "Enter shows the toolbar, colour 46 current");
}

// The open dialog's list box: the names from the first file on, one row of
// 8 pixels each, white on grey, the chosen one on a darker grey.
export function listed(names, chosen) {
  return names.flatMap((name, row) =>
    lettering(16, 20 + 8 * row, name, defaultColour(31), defaultColour(row === chosen ? 23 : 27)));
}

// Drops files ([name, bytes] each) on the page as a person drags them from
// their file manager.
export async function drop(page, files) {
  const transfer = await page.evaluateHandle((files) => {
    const transfer = new DataTransfer();
    for (const [name, data] of files) transfer.items.add(new File([new Uint8Array(data)], name, { type: "image/bmp" }));
    return transfer;
  }, files.map(([name, bytes]) => [name, Array.from(bytes)]));
  await page.dispatchEvent("#screen", "dragover", { dataTransfer: transfer });
  await page.dispatchEvent("#screen", "drop", { dataTransfer: transfer });
}

// Every note the page shows from now on, in the pages of the context, kept
// in window.farbixNotes.
export async function recordNotes(context) {
  await context.addInitScript(() => {
    window.farbixNotes = [];
    document.addEventListener("DOMContentLoaded", () => {
      const status = document.getElementById("status");
      new MutationObserver(() => window.farbixNotes.push(status.textContent))
        .observe(status, { childList: true, characterData: true, subtree: true });
    });
  });
}

// Waits until a note matching the pattern has been shown; resolves to it.
export async function waitNote(page, pattern) {
  const handle = await page.waitForFunction(([source, flags]) => {
    const pattern = new RegExp(source, flags);
    return (window.farbixNotes || []).find((text) => pattern.test(text));
  }, [pattern.source, pattern.flags]);
  return handle.jsonValue();
}

// Every picture the browser's storage holds for pho/, as the page's
// script interface gives them: [{ name, bytes (a Buffer) }].
export async function storedPictures(page) {
  const pictures = await page.evaluate(async () =>
    (await window.farbix.pictures()).map(({ name, bytes }) => ({ name, bytes: Array.from(bytes) })));
  return pictures.map(({ name, bytes }) => ({ name, bytes: Buffer.from(bytes) }));
}

// The colour index at (x, y) of an 8-bit BMP file (rows bottom-up).
export function bmpPixel(bytes, x, y) {
  const width = bytes.readInt32LE(18), height = bytes.readInt32LE(22);
  const stride = (width + 3) & ~3;
  return bytes[bytes.readUInt32LE(10) + (height - 1 - y) * stride + x];
}

// An 8-bit indexed PNG read back by the test itself (node:zlib for IDAT):
// { width, height, depth, colourType, interlace, palette (RGB bytes of
// PLTE), pixels (indices, top row first) }. Every chunk's CRC is checked;
// rows of filter type 0 only, which is all the page's writer uses.
export function readPng(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);
  if (!bytes.subarray(0, 8).equals(signature)) throw new Error("no PNG signature");
  const chunks = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const name = bytes.toString("latin1", at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (zlib.crc32 && zlib.crc32(bytes.subarray(at + 4, at + 8 + length)) !== bytes.readUInt32BE(at + 8 + length))
      throw new Error(`bad CRC in ${name}`);
    chunks.push({ name, data });
    at += 12 + length;
  }
  if (chunks[0].name !== "IHDR" || chunks[chunks.length - 1].name !== "IEND") throw new Error("chunks out of order");
  const header = chunks[0].data;
  const png = {
    width: header.readUInt32BE(0), height: header.readUInt32BE(4), depth: header[8], colourType: header[9],
    interlace: header[12],
  };
  png.palette = Buffer.concat(chunks.filter((c) => c.name === "PLTE").map((c) => c.data));
  const raw = zlib.inflateSync(Buffer.concat(chunks.filter((c) => c.name === "IDAT").map((c) => c.data)));
  if (raw.length !== (png.width + 1) * png.height) throw new Error(`IDAT of ${raw.length} bytes`);
  png.pixels = Buffer.alloc(png.width * png.height);
  for (let y = 0; y < png.height; y++) {
    const row = y * (png.width + 1);
    if (raw[row] !== 0) throw new Error(`row ${y} of filter type ${raw[row]}`);
    raw.copy(png.pixels, y * png.width, row + 1, row + 1 + png.width);
  }
  return png;
}

// The 256 colours of a BMP file of the suite (at 54, blue, green, red and a
// reserved byte an entry) as RGB bytes.
export function bmpColours(bmp) {
  const colours = Buffer.alloc(768);
  for (let i = 0; i < 256; i++) colours.set([bmp[56 + 4 * i], bmp[55 + 4 * i], bmp[54 + 4 * i]], 3 * i);
  return colours;
}
