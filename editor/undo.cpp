// Undo and redo over the pixel history of canvas/history.h: a ring of the
// steps' changes of the picture and of its colours.
#include "editor/undo.h"

#include <cstring>
#include <new>

#include "canvas/document.h"
#include "canvas/history.h"
#include "devices/files.h"
#include "devices/pc.h"

struct Step {
    FlipRuns pixels;    // empty when the picture did not change
    FlipRuns colours;   // empty when the colours did not change
};

static struct {
    Step steps[UndoStepLimit];  // a ring, the oldest at `first`
    int first;
    int held;                   // steps in the ring
    int done;                   // of them, the ones before the current state
    uint64_t dropped;
    bool started;
    DocumentColours kept;       // the colours as the last step left them
    FlipRuns pixels, colours;   // the change under way, while it is taken
} undo = {};

static Step& StepAt(int index) { return undo.steps[(undo.first + index) % UndoStepLimit]; }

static void FreeStep(Step& step) {
    FlipRuns().swap(step.pixels);
    FlipRuns().swap(step.colours);
}

static uint8_t* BytesOf(DocumentColours& colours) { return reinterpret_cast<uint8_t*>(&colours); }

// A new step: the undone steps go, and at the limit the oldest.
static void PushStep() {
    for (int i = undo.done; i < undo.held; i++) FreeStep(StepAt(i));
    undo.held = undo.done;
    if (undo.held == UndoStepLimit) {
        FreeStep(StepAt(0));
        undo.first = (undo.first + 1) % UndoStepLimit;
        undo.held--;
        undo.done--;
        undo.dropped++;
    }
    Step& step = StepAt(undo.held);
    // Copies of exactly the runs' size, so a step holds no spare capacity.
    step.pixels = FlipRuns(undo.pixels.begin(), undo.pixels.end());
    step.colours = FlipRuns(undo.colours.begin(), undo.colours.end());
    undo.held++;
    undo.done++;
}

void EndStep() {
    try {
        DocumentColours now;
        ReadDocumentColours(now);
        if (!undo.started) {
            KeepPicture();
            undo.kept = now;
            undo.started = true;
            return;
        }
        const bool pixels = TakePictureChange(undo.pixels);
        const bool colours = TakeBytesChange(BytesOf(now), BytesOf(undo.kept), sizeof now, undo.colours);
        if (pixels || colours) PushStep();
    } catch (const std::bad_alloc&) {
        RunError(203);
    }
}

// Undoes or redoes a step: both are the same flip.
static void FlipStep(const Step& step) {
    FlipPictureChange(step.pixels);
    if (step.colours.empty()) return;
    FlipBytes(step.colours, BytesOf(undo.kept), sizeof undo.kept);
    WriteDocumentColours(undo.kept);
}

bool UndoStep() {
    EndStep();
    if (undo.done == 0) return false;
    undo.done--;
    FlipStep(StepAt(undo.done));
    return true;
}

bool RedoStep() {
    EndStep();
    if (undo.done == undo.held) return false;
    FlipStep(StepAt(undo.done));
    undo.done++;
    return true;
}

int StepsToUndo() { return undo.done; }
int StepsToRedo() { return undo.held - undo.done; }
uint64_t StepsDropped() { return undo.dropped; }

size_t UndoHistoryBytes() {
    size_t bytes = sizeof undo + (PictureKept() ? PictureBytes : 0);
    for (const Step& step : undo.steps) bytes += step.pixels.capacity() + step.colours.capacity();
    return bytes + undo.pixels.capacity() + undo.colours.capacity();
}

void ResetUndo() {
    for (Step& step : undo.steps) FreeStep(step);
    FlipRuns().swap(undo.pixels);
    FlipRuns().swap(undo.colours);
    undo.first = undo.held = undo.done = 0;
    undo.dropped = 0;
    undo.started = false;
    ResetPictureHistory();
}
