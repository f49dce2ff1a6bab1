// The keep file: while paint runs, the picture that the rescue would keep
// (dialogs/rescue.h) is also on disk, at most a second behind. Whenever the
// picture or its colours differ from the last open or save, the whole
// picture goes, byte for byte as the rescue writes it, to this run's keep
// file keep-<pid>-<start>-<random>.bmp in the state directory
// ($XDG_STATE_HOME/farbix/, the rescue's rules); when they equal it again
// the file goes. A lock file of the same name ending in .lock, held
// (flock) while the run lives, says that the keep file is a live run's.
//
// A run that ended without its orderly end (killed, crashed, the power
// gone) leaves its keep file behind with nobody holding its lock; the next
// paint that starts gives it back: it becomes the first free rescueNN.bmp
// by the rescue's rules, one line on standard error names it, and the keep
// file goes only once the rescue file is whole. Starts are taken one at a
// time by a lock of the directory (give-back.lock), so two programs
// starting at once never both take a file, and never one of a live run.
//
// Where file locks mean nothing (a lock call that fails with ENOSYS or
// EINVAL), nobody holds a lock: the browser's page puts into the
// directory only the keep files of tabs that have ended.
#pragma once
#include <cstdint>
#include <string>

// A change is kept this many milliseconds of the host's clock after the
// first poll that saw it, so that it is on disk within a second.
constexpr uint64_t KeepDelay = 900;

// At paint's start, once the picture store exists: gives back the keep
// files of ended runs and takes this run's lock. The keep file follows the
// picture from the first mark of the picture on file (dialogs/rescue.h) on.
// Nothing is kept where no state directory can be named or made.
void StartKeeping();

// One poll of the keeping, run at every present and every wait of paint:
// notes the first change of the picture or its colours since the last
// keep, and keeps the picture once it is KeepDelay old.
void KeepWithinSecond();

// The orderly end, after the rescue: removes this run's keep file and lock
// file. A keep file whose picture the rescue could not write anywhere stays
// (brought up to date) for the next start to give back.
void StopKeeping();

// paint's exit work: the rescue (KeepUnsavedPicture), then StopKeeping;
// false when the rescue could not keep a changed picture.
bool RescueAndStopKeeping();

// This run's keep file (a Linux path), empty while it does not keep.
std::string KeepFilePath();

// Forgets the keeping without touching any file, its lock let go (the
// power-on state).
void ResetKeep();

// For the browser's page, safe between frames (no waits, no presents):
// keeps the picture at once when it differs from the last kept state.
extern "C" void FarbixKeepNow();
// 1 when the picture or its colours differ from the last open or save
// (what the rescue would keep), else 0.
extern "C" int FarbixUnsaved();
