// The document: the picture and its colours, the one thing a person makes
// in paint, with one owner. The pixels live in the picture store
// (canvas/picture.h), the colours in the WorkingPalette and the colour
// table derived from it; this is where their size is fixed and where a
// copy of all of it is taken, compared and marked. Undo, the rescue, open,
// save and the keep file ask here instead of copying the picture
// themselves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/pc.h"

// The picture's size in pixels, one byte a pixel.
constexpr uint32_t PictureWidth = 640;
constexpr uint32_t PictureHeight = 400;
constexpr size_t PictureBytes = size_t(PictureWidth) * PictureHeight;

extern Palette WorkingPalette;   // the picture's colours at 8 bits a channel

// Loads the WorkingPalette into the colour table (each channel >> 2): the
// table that the screen and a save show is always derived this way.
void ApplyWorkingPalette();

// The colours as a save writes them and undo keeps them: the
// WorkingPalette, and the colour table as DacRead gives it (reserved
// bytes 0).
struct DocumentColours {
    Palette working;
    Palette table;
};
void ReadDocumentColours(DocumentColours& colours);
// Puts colours read before back: the WorkingPalette and the colour table.
void WriteDocumentColours(const DocumentColours& colours);

// A whole copy of the document: the picture's rows, one after the other,
// then its DocumentColours. Empty until taken.
using DocumentSnapshot = std::vector<uint8_t>;
constexpr size_t DocumentSnapshotBytes = PictureBytes + sizeof(DocumentColours);

// Fills the snapshot with the document as it is now; a snapshot of the
// right size already is filled in place, allocating nothing.
void TakeSnapshot(DocumentSnapshot& snapshot);
// True when the document as it is now equals the snapshot (row by row,
// without a second copy). False for an empty snapshot.
bool DocumentEquals(const DocumentSnapshot& snapshot);

// Does the picture store hold a picture (StartUp was run and nothing freed
// it)?
bool DocumentExists();

// The states a part of paint takes as the one it has: the picture on file
// (the start of the editor loop, the last open, the last save) and the
// picture in this run's keep file.
enum DocumentMark : int { MarkOnFile = 0, MarkInKeepFile = 1, DocumentMarks = 2 };

// Takes the document as it is now as the mark's state.
void MarkDocument(DocumentMark mark);
// True when the document differs from the mark's state; false before the
// mark was first taken, and once the picture store is freed.
bool DocumentChangedSince(DocumentMark mark);
// The mark's state (empty before it was taken).
const DocumentSnapshot& DocumentAtMark(DocumentMark mark);
// The marks of the picture on file taken so far: with PictureWrites
// (canvas/picture.h) and the colours, a poll tells at a glance whether
// anything a mark compares may have changed since the last poll.
uint64_t DocumentMarksOnFile();
// Forgets one mark.
void ForgetDocumentMark(DocumentMark mark);

// Forgets every mark and zeroes the WorkingPalette (the power-on state).
void ResetDocument();
