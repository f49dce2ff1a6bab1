// The page's PNG writer (web/png.js) in Node, which has the same
// CompressionStream as the browser: BMP files of odd sizes, both row orders
// and short palettes become indexed PNGs of the same 256 colours and
// indices, read back by the test and by the Python imaging library where it
// is installed, and alike to picconv's PNG of the same BMP; what is no
// 8-bit BMP is refused.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import * as farbix from "./farbix.mjs";

await import(join(farbix.Source, "web", "png.js"));
const { fromBmp } = globalThis.FarbixPng;

// Distinct colours (no two entries alike) and indices in no simple order.
const colours = Array.from({ length: 256 }, (_, i) => [i, (255 - i * 3) & 255, (i * 7 + 11) & 255]);
const indices = (width, height) => Array.from({ length: width * height }, (_, i) => (i * 37 + (i >> 3)) & 255);

const sizes = [[1, 1], [3, 2], [5, 3], [320, 200], [641, 7]];

test("a BMP becomes an indexed PNG of its 256 colours and every index", async () => {
  for (const [width, height] of sizes) {
    const pixels = indices(width, height);
    const png = farbix.readPng(Buffer.from(await fromBmp(farbix.bmpFile(width, height, colours, pixels))));
    assert.deepEqual([png.width, png.height, png.depth, png.colourType, png.interlace], [width, height, 8, 3, 0],
                     `${width} x ${height}: 8-bit indexed`);
    assert.ok(png.palette.equals(Buffer.from(colours.flat())), `${width} x ${height}: the 256 colours in order`);
    assert.ok(png.pixels.equals(Buffer.from(pixels)), `${width} x ${height}: every index`);
  }
});

test("top-down rows and a palette of fewer entries than 256", async () => {
  const width = 3, height = 2, pixels = [0, 1, 2, 3, 4, 255];
  const bmp = farbix.bmpFile(width, height, colours, pixels);
  // The same rows stored from the top: height negative, rows swapped.
  const topDown = Buffer.from(bmp);
  topDown.writeInt32LE(-height, 22);
  bmp.copy(topDown, 1078, 1078 + 4, 1078 + 8);
  bmp.copy(topDown, 1078 + 4, 1078, 1078 + 4);
  let png = farbix.readPng(Buffer.from(await fromBmp(topDown)));
  assert.ok(png.pixels.equals(Buffer.from(pixels)), "top-down rows");
  // 16 colours used: the rest of PLTE black, the indices unchanged.
  const short = Buffer.concat([bmp.subarray(0, 54 + 64), bmp.subarray(1078)]);
  short.writeUInt32LE(16, 46);
  short.writeUInt32LE(54 + 64, 10);
  png = farbix.readPng(Buffer.from(await fromBmp(short)));
  const expected = Buffer.alloc(768);
  Buffer.from(colours.slice(0, 16).flat()).copy(expected);
  assert.ok(png.palette.equals(expected), "16 colours, then black");
  assert.ok(png.pixels.equals(Buffer.from(pixels)), "indices unchanged");
});

test("what is no 8-bit BMP is refused", async () => {
  const bmp = farbix.bmpFile(3, 2, colours, indices(3, 2));
  const changed = (at, write) => {
    const copy = Buffer.from(bmp);
    write(copy, at);
    return copy;
  };
  const cases = [
    ["not a BMP", changed(0, (b) => b.write("PN", 0, "latin1")), /not a BMP picture/],
    ["24 bits", changed(28, (b, at) => b.writeUInt16LE(24, at)), /not an 8-bit BMP picture/],
    ["RLE8", changed(30, (b, at) => b.writeUInt32LE(1, at)), /not an 8-bit BMP picture/],
    ["no width", changed(18, (b, at) => b.writeInt32LE(0, at)), /bad picture size/],
    ["too tall", changed(22, (b, at) => b.writeInt32LE(20000, at)), /bad picture size/],
    ["rows cut short", bmp.subarray(0, bmp.length - 1), /cut short/],
    ["header only", bmp.subarray(0, 54), /cut short/],
  ];
  for (const [name, file, reason] of cases) await assert.rejects(fromBmp(file), reason, name);
});

const Python = "/usr/bin/python3";
const pillow = existsSync(Python) && spawnSync(Python, ["-c", "import PIL"]).status === 0;

test("the Python imaging library reads the PNG as it reads the BMP", { skip: !pillow && "no Python imaging library" },
     async () => {
  const work = mkdtempSync(join(tmpdir(), "farbix-png-"));
  try {
    for (const [width, height] of sizes) {
      const bmp = farbix.bmpFile(width, height, colours, indices(width, height));
      writeFileSync(join(work, "in.bmp"), bmp);
      writeFileSync(join(work, "in.png"), await fromBmp(bmp));
      const describe = "import sys\nfrom PIL import Image\nfor name in sys.argv[1:]:\n" +
                       "    im = Image.open(name)\n    im.load()\n" +
                       "    print(im.mode, im.size, bytes(im.getpalette()).hex(), im.tobytes().hex())\n";
      const run = spawnSync(Python, ["-c", describe, "in.bmp", "in.png"], { cwd: work, encoding: "utf8" });
      assert.equal(run.status, 0, run.stderr);
      const [fromBmpFile, fromPngFile] = run.stdout.trim().split("\n");
      assert.match(fromPngFile, /^P /, `${width} x ${height}: indexed`);
      assert.equal(fromPngFile, fromBmpFile, `${width} x ${height}: the same colours and indices`);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

const picconv = join(farbix.NativeBuild, "picconv");

test("the page's PNG and picconv's PNG of one picture read back alike", { skip: !existsSync(picconv) && "no picconv" },
     async () => {
  const work = mkdtempSync(join(tmpdir(), "farbix-png-"));
  try {
    for (const [width, height] of sizes) {
      const bmp = farbix.bmpFile(width, height, colours, indices(width, height));
      writeFileSync(join(work, "in.bmp"), bmp);
      const run = spawnSync(picconv, ["-t", "png", "in.bmp"], { cwd: work, encoding: "utf8" });
      assert.equal(run.status, 0, run.stderr);
      const page = farbix.readPng(Buffer.from(await fromBmp(bmp)));
      const tool = farbix.readPng(readFileSync(join(work, "in.png")));
      assert.deepEqual([tool.width, tool.height, tool.depth, tool.colourType], [page.width, page.height, 8, 3]);
      assert.ok(tool.palette.equals(page.palette), `${width} x ${height}: the same palette`);
      assert.ok(tool.pixels.equals(page.pixels), `${width} x ${height}: the same indices`);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
