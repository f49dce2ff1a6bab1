// The picture's history in pixels: the kept copy, the runs of a change and
// their flip.
#include "canvas/history.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "canvas/document.h"
#include "canvas/picture.h"
#include "devices/files.h"
#include "devices/pc.h"

enum : uint8_t { RunUnchanged = 0, RunSame = 1, RunBytes = 2 };
// A run of kind 2 has a header of two bytes, written when the run ends;
// its length fits 12 bits.
constexpr uint32_t LongestBytesRun = 4095;

static struct {
    uint8_t* kept;   // 640 x 400, row after row: the picture as the last change left it
} history = {};

// The writer of one change: unchanged bytes are counted until a flip
// follows them, and the open kind-2 run has its header's place reserved.
struct RunWriter {
    FlipRuns& out;
    uint64_t unchanged = 0;
    size_t open = 0;           // where the open kind-2 run's header stands
    uint32_t openLength = 0;   // its bytes so far, 0 when none is open
};

static void PutNumber(FlipRuns& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(uint8_t(value | 0x80));
        value >>= 7;
    }
    out.push_back(uint8_t(value));
}

static void CloseBytesRun(RunWriter& w) {
    if (w.openLength == 0) return;
    const uint32_t header = w.openLength << 2 | RunBytes;
    w.out[w.open] = uint8_t(header | 0x80);
    w.out[w.open + 1] = uint8_t(header >> 7);
    w.openLength = 0;
}

static void PutUnchangedRun(RunWriter& w) {
    if (w.unchanged == 0) return;
    PutNumber(w.out, w.unchanged << 2 | RunUnchanged);
    w.unchanged = 0;
}

static void SkipUnchanged(RunWriter& w, uint64_t count) {
    CloseBytesRun(w);
    w.unchanged += count;
}

static void PutSameRun(RunWriter& w, uint8_t flip, uint32_t count) {
    CloseBytesRun(w);
    PutUnchangedRun(w);
    PutNumber(w.out, uint64_t(count) << 2 | RunSame);
    w.out.push_back(flip);
}

static void PutFlipBytes(RunWriter& w, const uint8_t* flips, uint32_t count) {
    while (count > 0) {
        if (w.openLength == LongestBytesRun) CloseBytesRun(w);
        if (w.openLength == 0) {
            PutUnchangedRun(w);
            w.open = w.out.size();
            w.out.push_back(0);
            w.out.push_back(0);
        }
        const uint32_t take = std::min(count, LongestBytesRun - w.openLength);
        w.out.insert(w.out.end(), flips, flips + take);
        w.openLength += take;
        flips += take;
        count -= take;
    }
}

// One past the last of the equal flips from flips[i].
static uint32_t EndOfEqual(const uint8_t* flips, uint32_t i, uint32_t count) {
    uint32_t end = i + 1;
    while (end < count && flips[end] == flips[i]) end++;
    return end;
}

// True when a run of its own starts at flips[i]: three equal flips or more,
// or two zeros or more.
static bool RunOfItsOwnAt(const uint8_t* flips, uint32_t i, uint32_t count) {
    if (i + 1 >= count || flips[i + 1] != flips[i]) return false;
    return flips[i] == 0 || (i + 2 < count && flips[i + 2] == flips[i]);
}

// Runs of their own as runs of one byte and unchanged runs (and a zero
// outside a kind-2 run as an unchanged run); the flips between them go byte
// for byte.
static void PutFlips(RunWriter& w, const uint8_t* flips, uint32_t count) {
    uint32_t i = 0;
    while (i < count) {
        const uint8_t flip = flips[i];
        uint32_t end = EndOfEqual(flips, i, count);
        if (flip == 0 && (end - i >= 2 || w.openLength == 0)) {
            SkipUnchanged(w, end - i);
        } else if (flip != 0 && end - i >= 3) {
            PutSameRun(w, flip, end - i);
        } else {
            while (end < count && !RunOfItsOwnAt(flips, end, count)) end++;
            PutFlipBytes(w, flips + i, end - i);
        }
        i = end;
    }
}

// bytes[i] ^= flips[i], eight bytes at a time.
static void XorInto(uint8_t* bytes, const uint8_t* flips, uint64_t count) {
    uint64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, bytes + i, 8);
        std::memcpy(&b, flips + i, 8);
        a ^= b;
        std::memcpy(bytes + i, &a, 8);
    }
    for (; i < count; i++) bytes[i] ^= flips[i];
}

// bytes[i] ^= flip, eight bytes at a time.
static void XorWith(uint8_t* bytes, uint8_t flip, uint64_t count) {
    const uint64_t word = flip * 0x0101010101010101u;
    uint64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t a;
        std::memcpy(&a, bytes + i, 8);
        a ^= word;
        std::memcpy(bytes + i, &a, 8);
    }
    for (; i < count; i++) bytes[i] ^= flip;
}

// The change of count bytes (at most a picture row) from kept to now; kept
// takes the new bytes.
static void PutChange(RunWriter& w, const uint8_t* now, uint8_t* kept, uint32_t count) {
    if (std::memcmp(now, kept, count) == 0) {
        SkipUnchanged(w, count);
        return;
    }
    uint8_t flips[PictureWidth];
    std::memcpy(flips, now, count);
    XorInto(flips, kept, count);
    std::memcpy(kept, now, count);
    PutFlips(w, flips, count);
}

// Unchanged bytes at the end need no run.
static bool FinishRuns(RunWriter& w) {
    CloseBytesRun(w);
    return !w.out.empty();
}

static bool GetNumber(const FlipRuns& runs, size_t& at, uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64 && at < runs.size(); shift += 7) {
        const uint8_t byte = runs[at++];
        value |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// XORs the runs into bytes[0..count): whatever the runs say, nothing past
// count is touched. Gives the first flipped position and one past the last
// (first >= end when nothing was flipped).
static void FlipInto(const FlipRuns& runs, uint8_t* bytes, uint64_t count, uint64_t& first,
                     uint64_t& end) {
    first = count;
    end = 0;
    uint64_t at = 0, header = 0;
    size_t k = 0;
    while (at < count && GetNumber(runs, k, header)) {
        const uint64_t length = header >> 2;
        const uint64_t inside = std::min(length, count - at);
        uint64_t flipped = 0;
        if ((header & 3) == RunSame) {
            if (k >= runs.size()) return;
            const uint8_t flip = runs[k++];
            XorWith(bytes + at, flip, inside);
            flipped = inside;
        } else if ((header & 3) == RunBytes) {
            const uint64_t given = std::min<uint64_t>(length, runs.size() - k);
            flipped = std::min(inside, given);
            XorInto(bytes + at, runs.data() + k, flipped);
            k += size_t(given);
        } else if ((header & 3) != RunUnchanged) {
            return;
        }
        if (flipped > 0) {
            first = std::min(first, at);
            end = std::max(end, at + flipped);
        }
        at += inside;
    }
}

static void ForgetWrittenRows() {
    WrittenTop = PictureHeight;
    WrittenBottom = 0;
}

void KeepPicture() {
    if (!history.kept) {
        history.kept = static_cast<uint8_t*>(std::malloc(PictureBytes));
        if (!history.kept) RunError(203);
    }
    for (uint32_t y = 0; y < PictureHeight; y++)
        GetPictureRow(y, history.kept + y * PictureWidth, PictureWidth);
    ForgetWrittenRows();
}

bool PictureKept() { return history.kept != nullptr; }

bool TakePictureChange(FlipRuns& runs) {
    runs.clear();
    if (!history.kept) {
        KeepPicture();
        return false;
    }
    if (WrittenTop > WrittenBottom) return false;
    const uint32_t top = WrittenTop, bottom = std::min<uint32_t>(WrittenBottom, PictureHeight - 1);
    RunWriter w{runs};
    SkipUnchanged(w, uint64_t(top) * PictureWidth);
    uint8_t row[PictureWidth];
    for (uint32_t y = top; y <= bottom; y++) {
        GetPictureRow(y, row, PictureWidth);
        PutChange(w, row, history.kept + y * PictureWidth, PictureWidth);
    }
    ForgetWrittenRows();
    return FinishRuns(w);
}

void FlipPictureChange(const FlipRuns& runs) {
    if (!history.kept) return;
    uint64_t first, end;
    FlipInto(runs, history.kept, PictureBytes, first, end);
    if (first >= end) return;
    const uint16_t top = WrittenTop, bottom = WrittenBottom;
    for (uint64_t y = first / PictureWidth; y <= (end - 1) / PictureWidth; y++)
        PutPictureRow(uint32_t(y), history.kept + y * PictureWidth, PictureWidth);
    WrittenTop = top;
    WrittenBottom = bottom;
}

bool TakeBytesChange(const uint8_t* now, uint8_t* kept, size_t count, FlipRuns& runs) {
    runs.clear();
    RunWriter w{runs};
    for (size_t at = 0; at < count; at += PictureWidth)
        PutChange(w, now + at, kept + at, uint32_t(std::min<size_t>(PictureWidth, count - at)));
    return FinishRuns(w);
}

void FlipBytes(const FlipRuns& runs, uint8_t* bytes, size_t count) {
    uint64_t first, end;
    FlipInto(runs, bytes, count, first, end);
}

void ResetPictureHistory() {
    std::free(history.kept);
    history.kept = nullptr;
}
