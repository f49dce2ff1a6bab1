// Lettering with the 8 x 8 character shapes into the picture and the two
// layers, and the text tool that places and types a line on the canvas.
#include "editor/lettering.h"

#include "canvas/picture.h"
#include "devices/console.h"
#include "devices/pc.h"
#include "editor/state.h"

std::string TextBuffer;
int16_t TextX = 0;
uint16_t TextY = 0;
uint8_t TextPlaced = 0;
uint8_t BlinkPhase = 0;
uint16_t BlinkCounter = 0;

constexpr size_t TextBufferLimit = 255;
constexpr int TextRightEdge = 311;  // a line may grow until it reaches this column
constexpr uint16_t TextLowestTop = 192;

// Where a lettered pixel goes.
enum LetterTarget { IntoPicture, IntoOverlay, IntoCursor };

// Byte r of the shape of a character; codes from 128 up are blank cells.
static uint8_t GlyphRow(unsigned char code, int r) {
    return code < 128 ? GlyphTable[code * 8 + r] : 0;
}

// Character i (from 1) covers columns x + 8(i - 1) + 1 .. x + 8i and rows
// y .. y + 7; pixels off the 320 x 200 view or layer are not drawn.
static void Letter(LetterTarget target, int x, int y, uint8_t colour, uint8_t background,
                   const std::string& text) {
    uint8_t* layer = target == IntoOverlay ? OverlayLayer : target == IntoCursor ? CursorLayer : nullptr;
    if (target != IntoPicture && !layer) return;
    for (size_t i = 1; i <= text.size(); i++) {
        const int cellLeft = x + 8 * int(i - 1);
        if (cellLeft + 8 < 0) continue;
        if (cellLeft + 1 > ScreenWidth - 1) break;
        for (int r = 0; r < 8; r++) {
            const int row = y + r;
            if (row < 0 || row > ScreenHeight - 1) continue;
            const uint8_t bits = GlyphRow(static_cast<unsigned char>(text[i - 1]), r);
            for (int b = 7; b >= 0; b--) {
                const int column = cellLeft + (8 - b);
                if (column < 0 || column > ScreenWidth - 1) continue;
                const bool set = (bits >> b) & 1;
                if (target == IntoPicture) {
                    if (set) PutPicturePixel(uint16_t(row), uint16_t(column), colour);
                } else if (set) {
                    layer[row * ScreenWidth + column] = colour;
                } else if (background != 0) {
                    layer[row * ScreenWidth + column] = background;
                }
            }
        }
    }
}

void LetterIntoPicture(int16_t x, int16_t y, uint8_t colour, const std::string& text) {
    TextToolActive = 0;
    DrawEnabled = 1;
    RedrawPanels = 1;
    Letter(IntoPicture, x, y, colour, 0, text);
}

void LetterIntoOverlay(int16_t x, int16_t y, uint8_t colour, uint8_t background,
                       const std::string& text) {
    Letter(IntoOverlay, x, y, colour, background, text);
}

void LetterIntoCursor(int16_t x, int16_t y, uint8_t colour, const std::string& text) {
    Letter(IntoCursor, x, y, colour, 0, text);
}

// The underscore cursor alternates between colours 40 and 45 every period passes.
void BlinkTextCursor(int16_t x, int16_t y, uint16_t period) {
    BlinkCounter++;
    LetterIntoCursor(x, y, BlinkPhase == 1 ? 40 : 45, "_");
    if (BlinkCounter == period) {
        BlinkPhase = BlinkPhase ? 0 : 1;
        BlinkCounter = 0;
    }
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
    if (ch == 13) LetterIntoPicture(TextX, int16_t(TextY), CurrentColour, TextBuffer);
}

void ResetLettering() {
    TextBuffer.clear();
    TextX = 0;
    TextY = 0;
    TextPlaced = 0;
    BlinkPhase = 0;
    BlinkCounter = 0;
}
