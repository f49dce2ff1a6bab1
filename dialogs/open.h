// dialogs/: the open and save dialogs of paint, over canvas/ (the picture,
// its layers and lettering) and formats/ (the BMP bytes), with the editor's
// palette tables and picture directory (palettes.h), and the rescue of an
// unsaved picture at the program's end (rescue.h). They run their own
// waiting loops and leave the editor's flags in its state table; the editor
// above asks for them. This header: the open dialog and BMP loading, and the
// error page that loading and saving share.
#pragma once
#include <cstdint>
#include <string>

extern uint16_t SelectedRow;   // highlighted screen row, 3..20
extern uint16_t ListTop;       // scroll offset of the list, 0..N - 20

void OpenDialog();
void LoadBmp(const std::string& name);
uint16_t DrawFileList(int16_t x, int16_t y, uint16_t top, uint16_t selected);

// Messages of the full-screen error page shared by loading and saving.
enum : int {
    FileMessageFormat = 1,      // not a BMP of the subset (also a size of zero or below)
    FileMessageBits = 2,        // not 8 bits per pixel
    FileMessageWidth = 3,       // wider than 640
    FileMessageHeight = 4,      // higher than 400
    FileMessageUnreadable = 5,  // cannot be opened or read whole (cut short, a directory)
    FileMessageUnwritable = 6,  // the save could not be made, or the name is refused
};

// Empties the CursorLayer, fills the OverlayLayer with colour 54, letters
// the message's lines, shows one frame and waits (sleeping) until a key waits; the key stays waiting.
void ShowFileMessage(int message);

// Removes the temporary files of saves into the picture directory that no
// running program writes any more (a save that was killed), at the start.
void RemoveLeftoverSaves();

// Frees the file list of an interrupted run.
void ResetOpenDialog();
