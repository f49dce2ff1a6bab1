// Undo and redo: the history of the picture and of its colours (the
// WorkingPalette and the colour table, both of which a save writes) in
// steps, one step a user action. The editor ends the step under way where
// an action ends: a stroke at its press and release, each other action that
// changes the picture or the colours just before and after it. Ctrl+Z and
// Ctrl+Y walk the steps back and forth; a new step drops the steps undone.
// The view, the tools and the panels are not kept in a step.
#pragma once
#include <cstddef>
#include <cstdint>

// Steps held; a new one beyond them drops the oldest.
constexpr int UndoStepLimit = 100;

// Whatever changed in the picture or the colours since the last step ended
// becomes one step (nothing changed: no step). The first call after a reset
// keeps the picture and colours as the start of the history.
void EndStep();

// Runs a change of the picture or the colours as a step of its own.
template <typename Change>
void AsOneStep(Change change) {
    EndStep();
    change();
    EndStep();
}

// Ctrl+Z: ends the step under way, then puts the picture and the colours
// back as they were before the last step; false when no step is left.
bool UndoStep();
// Ctrl+Y: ends the step under way, then makes the step undone last again;
// false when there is none (a new step drops them).
bool RedoStep();

// Steps that Ctrl+Z and Ctrl+Y can take now.
int StepsToUndo();
int StepsToRedo();
// Oldest steps dropped at the limit since the reset.
uint64_t StepsDropped();
// Bytes the history holds: the steps' runs and the kept picture and colours.
size_t UndoHistoryBytes();

// Frees the history; the next EndStep starts it again.
void ResetUndo();
