/* The floor of a batch conversion, for the speed report: each file read
 * with one read and its conversion written with one write to a file it
 * creates (open, read, close; open, write, close), one after another in one
 * process, with no checks beyond the sizes. It writes the same bytes as
 * dat2bmp and bmp2dat do for the suite's own pictures, so the report can
 * compare the outputs as well as the times.
 *
 * Usage: floor_convert [-j N] dat2bmp PALETTE OUTDIR FILE.dat...
 *        floor_convert [-j N] bmp2dat OUTDIR FILE.bmp...
 *        floor_convert [-j N] touch OUTDIR FILE...
 * touch only creates an empty OUTDIR/<name>.bmp for each FILE, reading
 * nothing: the cost of the directory entries alone, which the file system
 * may give out one at a time however many processes ask.
 * PALETTE: a BMP file whose 1024 palette bytes (at offset 54) are written
 * into every BMP. Outputs: OUTDIR/<name>.bmp or .dat. With -j N the list is
 * cut into N equal runs, each converted by a process of its own (the floor
 * of a conversion on N processes). */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

enum { MaxFile = 1 << 22, HeaderBytes = 54, PixelOffset = 1078 };

static uint8_t in[MaxFile], out[MaxFile + PixelOffset];

static void put16(uint8_t* at, uint32_t v) { at[0] = (uint8_t)v, at[1] = (uint8_t)(v >> 8); }
static void put32(uint8_t* at, uint32_t v) { put16(at, v), put16(at + 2, v >> 16); }
static uint32_t get16(const uint8_t* at) { return at[0] | (uint32_t)at[1] << 8; }
static uint32_t get32(const uint8_t* at) { return get16(at) | get16(at + 2) << 16; }

static long read_whole(const char* name) {
    int fd = open(name, O_RDONLY);
    if (fd < 0) return -1;
    long got = read(fd, in, sizeof in);
    close(fd);
    return got;
}

static int write_whole(const char* dir, const char* input, const char* extension, size_t size) {
    const char* base = strrchr(input, '/');
    base = base ? base + 1 : input;
    char name[4096];
    const char* dot = strrchr(base, '.');
    int stem = dot && dot != base ? (int)(dot - base) : (int)strlen(base);
    snprintf(name, sizeof name, "%s/%.*s.%s", dir, stem, base, extension);
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return -1;
    long put = size ? write(fd, out, size) : 0;
    close(fd);
    return put == (long)size ? 0 : -1;
}

static int dat2bmp(const char* input, const char* dir, const uint8_t* palette) {
    long got = read_whole(input);
    if (got < 4) return -1;
    uint32_t w = get16(in) + 1, h = get16(in + 2) + 1, pad = (4 - w % 4) % 4;
    if ((uint64_t)w * h > (uint64_t)got - 4 || (uint64_t)(w + pad) * h > MaxFile) return -1;
    uint32_t image = (w + pad) * h;
    memset(out, 0, HeaderBytes);
    put16(out, 0x4D42), put32(out + 2, PixelOffset + image), put32(out + 10, PixelOffset);
    put32(out + 14, 40), put32(out + 18, w), put32(out + 22, h), put16(out + 26, 1), put16(out + 28, 8);
    put32(out + 34, image), put32(out + 38, 3937), put32(out + 42, 3937);
    memcpy(out + HeaderBytes, palette, 1024);
    uint8_t* row = out + PixelOffset;
    for (uint32_t k = 0; k < h; k++, row += w + pad) {
        const uint8_t* from = in + 4 + (size_t)(h - 1 - k) * w;
        memcpy(row, from, w);
        for (uint32_t p = 0; p < pad; p++) row[w + p] = p < w ? from[p] : 0;
    }
    return write_whole(dir, input, "bmp", PixelOffset + image);
}

static int bmp2dat(const char* input, const char* dir) {
    long got = read_whole(input);
    if (got < PixelOffset) return -1;
    uint32_t w = get32(in + 18), h = get32(in + 22), pad = (4 - w % 4) % 4, rows = get32(in + 10);
    if (w < 1 || h < 1 || w > 320 || h > 200 || rows + (uint64_t)(w + pad) * h > (uint64_t)got) return -1;
    put16(out, w - 1), put16(out + 2, h - 1);
    for (uint32_t y = 0; y < h; y++) memcpy(out + 4 + (size_t)y * w, in + rows + (size_t)(h - 1 - y) * (w + pad), w);
    return write_whole(dir, input, "dat", 4 + (size_t)w * h);
}

static int touch(const char* input, const char* dir) { return write_whole(dir, input, "bmp", 0); }

int main(int argc, char** argv) {
    int workers = 1;
    if (argc > 2 && strcmp(argv[1], "-j") == 0) {
        workers = atoi(argv[2]);
        argv += 2, argc -= 2;
    }
    int toBmp = argc >= 5 && strcmp(argv[1], "dat2bmp") == 0;
    int toNothing = argc >= 4 && strcmp(argv[1], "touch") == 0;
    if (workers < 1 || (!toBmp && !toNothing && !(argc >= 4 && strcmp(argv[1], "bmp2dat") == 0))) {
        fprintf(stderr, "usage: floor_convert [-j N] dat2bmp PALETTE OUTDIR FILE... | bmp2dat OUTDIR FILE... | touch OUTDIR FILE...\n");
        return 2;
    }
    uint8_t palette[1024];
    if (toBmp && (read_whole(argv[2]) < PixelOffset || !memcpy(palette, in + HeaderBytes, sizeof palette))) {
        fprintf(stderr, "floor_convert: no palette in %s\n", argv[2]);
        return 1;
    }
    const char* dir = argv[toBmp ? 3 : 2];
    int first = toBmp ? 4 : 3, files = argc - first, worker = 0;
    for (int k = 1; k < workers; k++)
        if (fork() == 0) {
            worker = k;
            break;
        }
    int failed = 0;
    for (int i = first + files * worker / workers; i < first + files * (worker + 1) / workers; i++)
        if ((toBmp ? dat2bmp(argv[i], dir, palette) : toNothing ? touch(argv[i], dir) : bmp2dat(argv[i], dir)) != 0) {
            fprintf(stderr, "floor_convert: %s failed\n", argv[i]);
            failed = 1;
        }
    if (worker != 0) _exit(failed);
    for (int status; wait(&status) > 0;)
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
    return failed;
}
