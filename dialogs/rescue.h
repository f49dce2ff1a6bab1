// The rescue of an unsaved picture. When paint ends in any way (Esc, the
// window closed, SIGTERM, SIGHUP, SIGINT) with the picture or its colours
// changed since the editor loop began, the last open or the last save, the
// whole 640 x 400 picture goes, byte for byte as a save of size 1 writes
// it, to the first free name of rescue01.bmp .. rescue99.bmp in the picture
// directory, so that the open dialog lists it; when that directory is
// missing or not writable, or every name is taken, to the state directory
// $XDG_STATE_HOME/farbix/ (an absolute XDG_STATE_HOME only; else
// $HOME/.local/state/farbix/), made when missing. An existing file is never
// replaced.
#pragma once
#include <functional>
#include <string>

// Takes the picture, the colour table and the WorkingPalette as they are
// now as the ones on file: at the loop's start and after an open or a save.
void MarkPictureKept();

// True when the picture, the colour table or the WorkingPalette differ from
// the last mark (never before the first mark, nor once the picture store
// is freed): what the rescue would keep.
bool PictureUnsaved();

// paint's exit work: when the picture, the colour table or the
// WorkingPalette differ from the last mark (never before the first mark,
// nor once the picture store is freed), writes the rescue file and names
// it in one line on standard error ("paint: unsaved picture kept in
// pho/rescue01.bmp"), or says in one line that it could not, with the
// errno of the step that failed. False when a changed picture could not be
// kept (paint then ends with exit code 1 where it would end with 0).
bool KeepUnsavedPicture();

// The state directory's folder ($XDG_STATE_HOME/farbix/ for an absolute
// XDG_STATE_HOME, else $HOME/.local/state/farbix/), ending in "/"; empty
// when neither names an absolute directory.
std::string RescueStateDir();
// Makes every missing directory of the path (private to the user, as the
// state directory is meant to be): 0, or the errno of the first mkdir that
// failed for another reason than an existing entry.
int MakeDirectories(const std::string& path);

// Writes one file to a Linux path, never over anything standing there
// (EEXIST then); 0 or the errno of the failure.
using RescueWriter = std::function<int(const std::string& path)>;
// Writes a file by the rescue's rules: the first free rescue01.bmp ..
// rescue99.bmp in the picture directory, else in the state directory
// (made when missing). The path written, or "" with the errno of the
// failure; stateDir gets the state directory tried ("" when none).
std::string WriteRescueFile(const RescueWriter& write, int& error, std::string& stateDir);

// Forgets the mark (part of the power-on state).
void ResetRescue();
