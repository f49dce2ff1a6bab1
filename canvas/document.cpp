// The document's owner: its size, its colours, its copies and its marks.
#include "canvas/document.h"

#include <cstring>

#include "canvas/picture.h"

// Holds the document as one flat run of bytes: picture rows fetched from the store, then the
// colours. Taking a snapshot and comparing against one read the colours through the same helper,
// so both sides agree byte for byte. Marks are snapshots kept between calls, and a change can be
// reported only after its mark was taken.
Palette WorkingPalette = {};

static struct {
    DocumentSnapshot marks[DocumentMarks];
    uint64_t marksOnFile;    // MarkDocument(MarkOnFile) calls
} document = {};

void ApplyWorkingPalette() { DacWrite(WorkingPalette); }

void ReadDocumentColours(DocumentColours& colours) {
    std::memcpy(colours.working, WorkingPalette, sizeof colours.working);
    // Any byte DacRead leaves unwritten must have a fixed value, or the memcmp in DocumentEquals
    // would see a change where none was made.
    std::memset(colours.table, 0, sizeof colours.table);
    DacRead(colours.table);
}

void WriteDocumentColours(const DocumentColours& colours) {
    std::memcpy(WorkingPalette, colours.working, sizeof WorkingPalette);
    // The saved table goes back as it was read, not derived again from the WorkingPalette.
    DacWrite(colours.table);
}

bool DocumentExists() {
    for (uint8_t* quadrant : Quadrant)
        if (!quadrant) return false;
    return true;
}

void TakeSnapshot(DocumentSnapshot& snapshot) {
    snapshot.resize(DocumentSnapshotBytes);
    for (uint32_t y = 0; y < PictureHeight; y++)
        GetPictureRow(y, snapshot.data() + size_t(y) * PictureWidth, PictureWidth);
    DocumentColours colours;
    ReadDocumentColours(colours);
    std::memcpy(snapshot.data() + PictureBytes, &colours, sizeof colours);
}

bool DocumentEquals(const DocumentSnapshot& snapshot) {
    if (snapshot.size() != DocumentSnapshotBytes) return false;
    DocumentColours colours;
    ReadDocumentColours(colours);
    if (std::memcmp(snapshot.data() + PictureBytes, &colours, sizeof colours) != 0) return false;
    uint8_t row[PictureWidth];
    for (uint32_t y = 0; y < PictureHeight; y++) {
        GetPictureRow(y, row, PictureWidth);
        if (std::memcmp(row, snapshot.data() + size_t(y) * PictureWidth, PictureWidth) != 0) return false;
    }
    return true;
}

void MarkDocument(DocumentMark mark) {
    TakeSnapshot(document.marks[mark]);
    // Counts calls, even when the new snapshot equals the old one; forgetting marks does not lower
    // it.
    if (mark == MarkOnFile) document.marksOnFile++;
}

uint64_t DocumentMarksOnFile() { return document.marksOnFile; }

bool DocumentChangedSince(DocumentMark mark) {
    const DocumentSnapshot& kept = document.marks[mark];
    if (kept.empty() || !DocumentExists()) return false;
    return !DocumentEquals(kept);
}

const DocumentSnapshot& DocumentAtMark(DocumentMark mark) { return document.marks[mark]; }

// Swapping with an empty temporary gives up the quarter megabyte buffer, which clear() would keep
// as capacity.
void ForgetDocumentMark(DocumentMark mark) { DocumentSnapshot().swap(document.marks[mark]); }

void ResetDocument() {
    for (int mark = 0; mark < DocumentMarks; mark++) ForgetDocumentMark(DocumentMark(mark));
    std::memset(WorkingPalette, 0, sizeof WorkingPalette);
}
