// The program's global state put back to its start.
#include "tests/support/program_state.h"

#include "canvas/document.h"
#include "canvas/picture.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "dialogs/keep.h"
#include "dialogs/open.h"
#include "dialogs/palettes.h"
#include "dialogs/rescue.h"
#include "dialogs/save.h"
#include "editor/colourtools.h"
#include "editor/lettering.h"
#include "editor/recttool.h"
#include "editor/state.h"
#include "editor/undo.h"
#include "sprites/ems.h"
#include "sprites/sprites.h"

// Calls the resets of the picture store, sprites, editor, dialogs and devices one after another,
// so that a test or fuzz input does not start from what the last one left. A new module with
// global state needs its reset added here.
void ResetProgramState() {
    ResetPictureStore();
    ResetEms();
    ResetSprites();
    ResetEditorState();
    ResetRectangleTool();
    ResetUndo();
    ResetLettering();
    ResetColourTools();
    ResetPalettes();
    ResetDocument();
    ResetOpenDialog();
    ResetSaveDialog();
    ResetRescue();
    // Null replaces callbacks an earlier run set, which could refer to objects that are gone.
    SetExitWork(nullptr);
    SetPollWork(nullptr);
    ResetKeep();
    PictureArgument.clear();
    ResetPc();
    ScriptLoad({});
}
