// Tool modes. A mode of the editor is nothing but a combination of its
// flags, and every toolbar handler and tool step that changes the mode
// states each flag it sets: here as one row of a table, a column per flag,
// Keep where the row leaves the flag as it is. ApplyToolMode sets a row's
// flags; the handler then does the rest of its work (drawing a panel,
// waiting for the release).
#pragma once
#include <cstdint>

enum ToolModeId : uint8_t {
    ModeOpenPenPanel,
    ModeCloseSidePanel,     // pen or colour panel closed: the bare toolbar
    ModeOpenColourPanel,
    ModeOpenZoomPanel,
    ModeCloseZoom,          // zoom panel closed, or zoom editing left
    ModeEnterZoom,          // the region chosen: zoom editing on
    ModeStartText,
    ModeStopText,           // text entry ended without lettering
    ModeTextLettered,       // the line lettered into the picture
    ModeStartEyedropper,
    ModeStopEyedropper,
    ModeEyedropperEnds,     // right click while picking
    ModeOpenRectPanel,
    ModeCloseRectPanel,
    ModeRectOutline,        // the outline shape chosen
    ModeRectFilled,         // the filled shape chosen
    ModeRectClosed,         // the tool ends without drawing
    ModeRectCommitted,      // the second click drew the rectangle
    ModeFullScreen,         // the preview and the palette buttons (each sets DrawEnabled at its own place)
    ModeRequestOpen,        // the next pass runs the open dialog
    ModeRequestSave,        // the next pass runs the save dialog
    ModeDialogDone,         // back from a dialog pass
    ModeShowToolbar,
    ModeHideToolbar,        // Enter with the toolbar shown: painting stays on
    ModeHideToolbarStill,   // hidden at start-up: painting off
    ToolModeCount,
};

// Sets the flags of the row.
void ApplyToolMode(ToolModeId mode);
