// The editor's global state, defined from its table.
#include "editor/state.h"

#define EDITOR_STATE_DEFINE(type, name, start, meaning) type name = type(start);
EDITOR_STATE(EDITOR_STATE_DEFINE)
#undef EDITOR_STATE_DEFINE

void ResetEditorState() {
#define EDITOR_STATE_RESET(type, name, start, meaning) name = type(start);
    EDITOR_STATE(EDITOR_STATE_RESET)
#undef EDITOR_STATE_RESET
}
