// The text tool that places and types a line on the canvas, and the
// lettering of a finished line into the picture.
#include "editor/lettering.h"

#include "canvas/lettering.h"
#include "canvas/picture.h"
#include "devices/console.h"
#include "devices/pc.h"
#include "editor/modes.h"
#include "editor/state.h"
#include "editor/undo.h"

std::string TextBuffer;
int16_t TextX = 0;
uint16_t TextY = 0;
uint8_t TextPlaced = 0;
uint8_t BlinkPhase = 0;
uint16_t BlinkCounter = 0;

constexpr size_t TextBufferLimit = 255;
constexpr int TextRightEdge = 311;  // a line may grow until it reaches this column
constexpr uint16_t TextLowestTop = 192;

void LetterIntoPicture(int16_t x, int16_t y, uint8_t colour, const std::string& text) {
    ApplyToolMode(ModeTextLettered);
    LetterPicture(x, y, colour, text);
}

// The underscore cursor alternates between colours 40 and 45 every period passes.
void BlinkTextCursor(int16_t x, int16_t y, uint16_t period) {
    BlinkUnderscore(x, y, period, BlinkPhase, BlinkCounter);
}

// Places the line where the left button is held, then shows line and cursor.
void RunTextTool() {
    const int n = int(TextBuffer.size());
    if (MouseButtons() == 1 && TextToolActive == 1 && MouseX() > CanvasLeft) {
        TextPlaced = 1;
        TextX = int16_t((MouseX() / 8) * 8);
        const uint16_t mouseY = MouseY();
        TextY = mouseY > TextLowestTop ? TextLowestTop : mouseY;
        if (TextX + 8 * n + 8 > TextRightEdge) TextX = int16_t(TextRightEdge - 8 * n);
    }
    if (TextPlaced == 1) {
        LetterIntoCursor(TextX, int16_t(TextY), CurrentColour, TextBuffer);
        BlinkTextCursor(int16_t(TextX + 8 * n), int16_t(TextY), 4);
    }
}

// A key without a character leaves its scan code for the next read-key;
// taken now, it cannot stand in for the character of a later key.
void DropHeldScanCode(int character) {
    if (character == 0 && Keyboard.hasHeldScan) ConsoleReadKey();
}

// The one key of a pass during text entry.
void TextEntryKey() {
    const int ch = ConsoleReadKey();
    DropHeldScanCode(ch);
    // NOTE: the room test is unsigned 16-bit, so a line standing at TextX -1
    // takes no character while it is empty.
    const uint16_t lineEnd = uint16_t(TextX + 8 * int(TextBuffer.size()));
    if (lineEnd < TextRightEdge && ch != 8 && ch != 13 && TextBuffer.size() < TextBufferLimit)
        TextBuffer += char(ch);
    if (ch == 8 && !TextBuffer.empty()) TextBuffer.pop_back();
    if (ch == 13) AsOneStep([] { LetterIntoPicture(TextX, int16_t(TextY), CurrentColour, TextBuffer); });
}

void ResetLettering() {
    TextBuffer.clear();
    TextX = 0;
    TextY = 0;
    TextPlaced = 0;
    BlinkPhase = 0;
    BlinkCounter = 0;
}
