// The table of tool modes.
#include "editor/modes.h"

#include "canvas/picture.h"
#include "editor/state.h"

// A column's value: the flag's new value, or one of these.
enum : int16_t {
    // Both markers are negative because Set writes only values of 0 or more, so neither can be
    // mistaken for a flag's new value.
    K = -1,  // keep: the row leaves the flag as it is
    T = -2,  // 1 unless text entry is on, then kept (DrawEnabled only)
};

// The rows are filled by position, so the member order here is the column order of the table. A
// new flag needs a member, a value in each row and its own Set line in ApplyToolMode.
struct ToolMode {
    ToolModeId id;  // the row's own id, checked against its place
    int16_t canvasLeft, penPanel, colourPanel, zoomPanel, zoomMode, text, eyedropper, rect,
        anchored, outline, filled, draw, redraw, shown, editor, dialog;
};

// The explicit size makes a surplus row a compile error. A missing row would leave a zero-filled
// one at the end, whose id 0 does not match its place, so RowsInOrder fails.
static constexpr ToolMode ToolModes[ToolModeCount] = {
    //                      Canvas Pen Col Zpnl Zoom Text Eye Rect Anch Outl Fill Draw Redr Shown Edit Dlg
    //                      Left                Mode                                         Panels
    {ModeOpenPenPanel,      100,   1,  0,  0,   K,   K,   0,  K,   K,   K,   K,   1,   1,   K,    K,   K},
    {ModeCloseSidePanel,    50,    0,  0,  0,   K,   K,   K,  K,   K,   K,   K,   K,   1,   K,    K,   K},
    {ModeOpenColourPanel,   100,   0,  1,  0,   K,   K,   0,  0,   K,   K,   K,   T,   1,   K,    K,   K},
    {ModeOpenZoomPanel,     100,   0,  0,  1,   K,   K,   0,  0,   K,   K,   K,   0,   1,   K,    K,   K},
    {ModeCloseZoom,         50,    0,  0,  0,   0,   K,   K,  K,   K,   K,   K,   K,   1,   K,    K,   K},
    {ModeEnterZoom,         50,    K,  K,  0,   1,   K,   K,  K,   K,   K,   K,   1,   1,   K,    K,   K},
    {ModeStartText,         50,    0,  0,  0,   K,   1,   0,  K,   K,   K,   K,   0,   1,   K,    K,   K},
    {ModeStopText,          50,    0,  0,  0,   K,   0,   K,  0,   K,   K,   K,   1,   1,   K,    K,   K},
    {ModeTextLettered,      K,     K,  K,  K,   K,   0,   K,  K,   K,   K,   K,   1,   1,   K,    K,   K},
    {ModeStartEyedropper,   50,    0,  0,  0,   K,   0,   1,  0,   K,   K,   K,   0,   1,   K,    K,   K},
    {ModeStopEyedropper,    K,     K,  K,  K,   K,   K,   0,  K,   K,   K,   K,   1,   1,   K,    K,   K},
    {ModeEyedropperEnds,    K,     K,  K,  K,   K,   K,   0,  K,   K,   K,   K,   1,   K,   K,    K,   K},
    {ModeOpenRectPanel,     100,   0,  0,  0,   K,   0,   0,  1,   K,   K,   K,   0,   1,   K,    K,   K},
    {ModeCloseRectPanel,    50,    K,  K,  K,   K,   K,   K,  0,   0,   0,   0,   1,   1,   K,    K,   K},
    {ModeRectOutline,       50,    K,  K,  K,   K,   K,   K,  K,   K,   1,   0,   K,   1,   K,    K,   K},
    {ModeRectFilled,        50,    K,  K,  K,   K,   K,   K,  K,   K,   0,   1,   K,   1,   K,    K,   K},
    {ModeRectClosed,        K,     K,  K,  K,   K,   K,   K,  0,   0,   0,   0,   1,   1,   K,    K,   K},
    {ModeRectCommitted,     50,    K,  K,  K,   K,   K,   K,  0,   0,   0,   0,   1,   1,   1,    K,   K},
    {ModeFullScreen,        50,    0,  0,  0,   K,   K,   K,  0,   K,   0,   0,   K,   1,   K,    K,   K},
    {ModeRequestOpen,       50,    0,  0,  0,   K,   K,   K,  0,   0,   0,   0,   0,   1,   K,    0,   1},
    {ModeRequestSave,       50,    0,  0,  0,   K,   K,   K,  0,   0,   0,   0,   0,   1,   K,    0,   0},
    {ModeDialogDone,        K,     K,  K,  K,   K,   K,   K,  K,   K,   K,   K,   1,   1,   K,    1,   K},
    {ModeShowToolbar,       50,    K,  K,  K,   K,   K,   K,  K,   K,   K,   K,   1,   1,   1,    K,   K},
    {ModeHideToolbar,       0,     0,  0,  0,   K,   K,   K,  K,   K,   K,   K,   1,   K,   0,    K,   K},
    {ModeHideToolbarStill,  0,     0,  0,  0,   K,   K,   K,  K,   K,   K,   K,   0,   K,   0,    K,   K},
};

// Flag is deduced from the argument, so the int16_t column value is cast to whatever type the flag
// has.
template <typename Flag>
static void Set(Flag& flag, int16_t value) {
    if (value >= 0) flag = Flag(value);
}

void ApplyToolMode(ToolModeId id) {
    // ToolModeCount is itself a value of the enum, and indexing with it would read past the last
    // row.
    if (id >= ToolModeCount) return;
    const ToolMode& m = ToolModes[id];
    Set(CanvasLeft, m.canvasLeft);
    Set(PenPanelOpen, m.penPanel);
    Set(ColourPanelOpen, m.colourPanel);
    Set(ZoomPanelOpen, m.zoomPanel);
    Set(ZoomMode, m.zoomMode);
    // This must stay ahead of the DrawEnabled step, which reads TextToolActive as the row leaves
    // it.
    Set(TextToolActive, m.text);
    Set(EyedropperActive, m.eyedropper);
    Set(RectToolActive, m.rect);
    Set(RectAnchored, m.anchored);
    Set(RectOutlineMode, m.outline);
    Set(RectFilledMode, m.filled);
    // T has to be resolved here, since Set would skip it just like K. Example: ModeOpenColourPanel
    // keeps the text flag, so after ModeStartText (text 1, draw 0) DrawEnabled stays 0; with text
    // entry off it becomes 1.
    if (m.draw == T)
        Set(DrawEnabled, TextToolActive == 0 ? 1 : K);
    else
        Set(DrawEnabled, m.draw);
    // Only a request: RedrawToolbar rebuilds the art later in the pass and clears the flag.
    Set(RedrawPanels, m.redraw);
    Set(PanelsVisible, m.shown);
    // With 0 here the next RunEditorPass runs a dialog instead of the tools, and DialogKind picks
    // which: 1 opens, 0 saves. ModeDialogDone then sets EditorActive back to 1.
    Set(EditorActive, m.editor);
    Set(DialogKind, m.dialog);
}

// Each row stands at the place of its id.
static constexpr bool RowsInOrder() {
    for (int i = 0; i < ToolModeCount; i++)
        if (ToolModes[i].id != i) return false;
    return true;
}
// ApplyToolMode indexes by id without searching, so a misplaced row would set another mode's
// flags; this stops the build instead.
static_assert(RowsInOrder(), "tool mode rows out of order");
