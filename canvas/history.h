// The picture's history in pixels. A copy of the 640 x 400 picture is kept
// as the last step left it; a change is the difference between that copy
// and the picture, stored as runs over the picture row after row. Each byte
// of a run is the old pixel XOR the new one, so the runs that undo a change
// are the ones that redo it. Taking a change compares only the rows marked
// written since (WrittenTop..WrittenBottom, canvas/picture.h), so its cost
// is what the step touched. Where one step begins and ends is the editor's
// to say (editor/undo.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A change as runs. Each run is a header, a variable-length number of
// 7 bits a byte, low bits first (length << 2 | kind), and then: nothing for
// kind 0 (that many bytes unchanged), one byte for kind 1 (that many bytes
// flipped by it), that many bytes for kind 2 (each flips one byte). Bytes
// past the last run are unchanged.
using FlipRuns = std::vector<uint8_t>;

// Copies the whole picture as the base of the next change.
void KeepPicture();
// True once the picture is kept (KeepPicture, or the first take).
bool PictureKept();
// The change since the copy was kept or last taken, into runs (emptied
// first); the copy then holds the picture as it is. False, with runs empty,
// when no pixel changed. With no copy yet it keeps the picture and gives no
// change.
bool TakePictureChange(FlipRuns& runs);
// Flips a change taken before in the picture and in the kept copy: undone
// where the picture holds what the change made, redone where it holds what
// was there before. The picture should have no change left to take. The
// rows it writes equal the copy afterwards, so the marks of written rows
// stay as they were.
void FlipPictureChange(const FlipRuns& runs);

// The same for any block of bytes kept beside the picture: the change that
// turns kept into now (kept then equals now), and its flip.
bool TakeBytesChange(const uint8_t* now, uint8_t* kept, size_t count, FlipRuns& runs);
void FlipBytes(const FlipRuns& runs, uint8_t* bytes, size_t count);

// Frees the copy; the next take keeps the picture again.
void ResetPictureHistory();
