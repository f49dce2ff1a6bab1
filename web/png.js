// A saved picture as PNG, in the page: the BMP paint writes (8 bits a
// pixel, its 256 colours) becomes an 8-bit indexed PNG with the same 256
// colours in PLTE, in the same order, and every pixel's index unchanged.
// The rows go unfiltered (filter 0: for pictures of palette indices the
// other filters rarely pay) and are compressed by the browser's own zlib
// (CompressionStream "deflate", the zlib stream PNG's IDAT holds).
//   FarbixPng.fromBmp(bmpBytes) -> Promise<Uint8Array>, refused (an Error)
//   for a file that is no 8-bit BMP picture.
(function (global) {
  "use strict";

  // CRC-32 of PNG's chunks (polynomial EDB88320h), one entry a byte.
  const CrcTable = (function () {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (let i = 0; i < bytes.length; i++) c = CrcTable[(c ^ bytes[i]) & 255] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }

  // A chunk: its length, name, bytes and the CRC of name and bytes.
  function chunk(name, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; i++) out[4 + i] = name.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }

  // The BMP's size, colours (RGB, 256 entries) and indices top row first;
  // throws for anything but an uncompressed 8-bit BMP.
  function readBmp(bytes) {
    if (bytes.length < 54 || bytes[0] !== 0x42 || bytes[1] !== 0x4D) throw new Error("not a BMP picture");
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const offset = view.getUint32(10, true);
    const infoSize = view.getUint32(14, true);
    const width = view.getInt32(18, true);
    const storedHeight = view.getInt32(22, true);
    const bits = view.getUint16(28, true);
    const compression = view.getUint32(30, true);
    const used = view.getUint32(46, true);
    if (infoSize < 40 || bits !== 8 || compression !== 0) throw new Error("not an 8-bit BMP picture");
    const height = Math.abs(storedHeight);
    if (width < 1 || height < 1 || width > 16384 || height > 16384) throw new Error("bad picture size");
    const stride = (width + 3) & ~3;
    const entries = used === 0 || used > 256 ? 256 : used;
    const paletteAt = 14 + infoSize;
    if (paletteAt + 4 * entries > bytes.length || offset + stride * height > bytes.length) throw new Error("cut short");
    const palette = new Uint8Array(256 * 3);
    for (let i = 0; i < entries; i++) {
      palette[3 * i] = bytes[paletteAt + 4 * i + 2];
      palette[3 * i + 1] = bytes[paletteAt + 4 * i + 1];
      palette[3 * i + 2] = bytes[paletteAt + 4 * i];
    }
    const rows = [];
    for (let y = 0; y < height; y++) {
      const stored = storedHeight > 0 ? height - 1 - y : y;
      rows.push(bytes.subarray(offset + stored * stride, offset + stored * stride + width));
    }
    return { width, height, palette, rows };
  }

  async function deflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  async function fromBmp(bmpBytes) {
    const picture = readBmp(bmpBytes instanceof Uint8Array ? bmpBytes : new Uint8Array(bmpBytes));
    const { width, height } = picture;
    const raw = new Uint8Array((width + 1) * height);
    picture.rows.forEach(function (row, y) { raw.set(row, y * (width + 1) + 1); });

    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    header.set([8, 3, 0, 0, 0], 8);  // 8 bits, indexed; deflate, filters of type 0, not interlaced
    const parts = [
      new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
      chunk("IHDR", header),
      chunk("PLTE", picture.palette),
      chunk("IDAT", await deflate(raw)),
      chunk("IEND", new Uint8Array(0)),
    ];
    const png = new Uint8Array(parts.reduce(function (sum, part) { return sum + part.length; }, 0));
    let at = 0;
    for (const part of parts) {
      png.set(part, at);
      at += part.length;
    }
    return png;
  }

  global.FarbixPng = { fromBmp: fromBmp };
})(typeof window !== "undefined" ? window : globalThis);
