// The browser build's figures for the speed report: the size of paint's
// wasm and JavaScript, the time from opening the page to the start
// picture, and paint's frames in Debian's Chromium: how often they come
// and how long the program runs for each (its time between two sleeps,
// which includes putting the frame on the canvas), with the pointer still
// and while a stroke is drawn across the screen.
//   node bench/web_bench.mjs [--quick]     prints one JSON object
// The browser build is FARBIX_WEB_BUILD or build-web/ beside the sources.
import { existsSync, statSync } from "node:fs";
import { join } from "node:path";

import * as farbix from "../tests/web/farbix.mjs";

const quick = process.argv.includes("--quick");
const seconds = quick ? 1 : 5;

const why = farbix.missing();
if (why) {
  console.log(JSON.stringify({ skipped: why }));
  process.exit(0);
}

const size = (name) => statSync(join(farbix.WebBuild, name)).size;
const result = {
  paint_wasm: size("paint.wasm"), paint_js: size("paint.js"), paint_data: size("paint.data"),
  plot_wasm: size("plot.wasm"), plot_js: size("plot.js"),
};
// The files a first visit of paint loads, as a browser that takes brotli
// gets them (the .br copies the site step writes, else the files).
const FirstVisit = ["index.html", "page.css", "page.js", "paint.js", "paint.wasm", "paint.data", "sw.js",
                    "farbix.webmanifest", "icon-192.png"];
const sent = (name) => existsSync(join(farbix.WebBuild, name + ".br")) ? size(name + ".br") : size(name);
result.first_visit_br = FirstVisit.filter((name) => existsSync(join(farbix.WebBuild, name))).reduce((sum, name) => sum + sent(name), 0);

const server = await farbix.serve(farbix.WebBuild);
const browser = await farbix.launch();
try {
  // The service worker would fetch the site again while the frames are timed.
  const context = await browser.newContext({ viewport: { width: 1000, height: 800 }, serviceWorkers: "block" });
  const opened = Date.now();
  const page = await farbix.openPage(context, server.url + "index.html");
  await page.waitForFunction(() => window.farbixFrames >= 1);
  result.start_picture_ms = Date.now() - opened;
  await farbix.move(page, 160, 100);
  await farbix.keys(page, "x", "Enter");
  await farbix.waitFrames(page, 20);

  // Frames and the program's time over a stretch of wall time.
  const sample = async (during) => {
    const before = await page.evaluate(() => [window.farbixFrames, window.farbixBusy, performance.now()]);
    await during();
    const after = await page.evaluate(() => [window.farbixFrames, window.farbixBusy, performance.now()]);
    const frames = after[0] - before[0], busy = after[1] - before[1], wall = after[2] - before[2];
    return { frames, frames_per_second: 1000 * frames / wall, busy_ms_per_frame: busy / frames,
             busy_share: busy / wall };
  };

  result.idle = await sample(async () => {
    await page.waitForTimeout(1000 * seconds);
  });

  // A stroke back and forth over the canvas, one pointer move a frame.
  const [x0, y0] = await farbix.pagePoint(page, 80, 60);
  const [x1, y1] = await farbix.pagePoint(page, 300, 160);
  await page.mouse.move(x0, y0);
  await farbix.waitFrames(page);
  await page.mouse.down();
  result.drawing = await sample(async () => {
    const end = Date.now() + 1000 * seconds;
    for (let i = 0; Date.now() < end; i++) {
      const t = (i % 60) / 59, back = Math.floor(i / 60) % 2 === 1 ? 1 - t : t;
      await page.mouse.move(x0 + (x1 - x0) * back, y0 + (y1 - y0) * Math.sin(back * Math.PI * 3) ** 2);
      await farbix.waitFrames(page, 1);
    }
  });
  await page.mouse.up();
  result.errors = page.errors;
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
console.log(JSON.stringify(result));
