// Retakes docs/web.png: paint's page in Debian's Chromium with a few
// strokes on the splash and the touch keys shown, at 1280 x 800.
//   node docs/web_screenshot.mjs            (after make web)
import { join } from "node:path";

import * as farbix from "../tests/web/farbix.mjs";

const why = farbix.missing();
if (why) {
  console.error(`web_screenshot: ${why}`);
  process.exit(1);
}
const server = await farbix.serve(farbix.WebBuild);
const browser = await farbix.launch();
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await farbix.openPage(context, server.url + "index.html");
  await page.waitForFunction(() => window.farbixFrames >= 1);
  await farbix.move(page, 160, 100);
  await farbix.keys(page, "x", "Enter");
  // A wave in the start colour, then a thicker one in a colour of the panel.
  const wave = async (y, amplitude) => {
    const points = Array.from({ length: 25 }, (_, i) => [70 + 9 * i, Math.round(y + amplitude * Math.sin(i / 2.5))]);
    await farbix.move(page, ...points[0]);
    await page.mouse.down();
    for (const [x, yy] of points) {
      await page.mouse.move(...(await farbix.pagePoint(page, x, yy)));
      await farbix.waitFrames(page, 2);
    }
    await page.mouse.up();
    await farbix.waitFrames(page);
  };
  await wave(40, 12);
  await farbix.click(page, farbix.button("pen-panel"));
  await farbix.click(page, farbix.button("pen-4"));
  await farbix.click(page, farbix.button("pen-panel"));
  await farbix.click(page, farbix.button("colour-panel"));
  await farbix.click(page, [76, 21 + 20 * 2]);
  await farbix.click(page, farbix.button("colour-panel"));
  await wave(160, 14);
  await farbix.move(page, 250, 150);
  await page.focus("#keys-button");  // from the keyboard, so the pointer stays on the canvas
  await page.keyboard.press("Enter");
  await farbix.waitFrames(page);
  await page.screenshot({ path: join(farbix.Source, "docs", "web.png") });
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
