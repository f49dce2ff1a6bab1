// Shared test fixtures.
#include "tests/support/fixture.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "canvas/picture.h"
#include "editor/recttool.h"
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
#include "editor/state.h"
#include "editor/undo.h"
#include "sprites/ems.h"
#include "sprites/sprites.h"
#include "tests/support/test_files.h"

// Isolates tests from one another by resetting the program's global state and by changing
// process-wide settings only for an object's lifetime. ProgramTest calls this reset before and
// after the test body, while its ScratchDir member is made before SetUp and removed after
// TearDown. ScratchDir and FileSizeLimit save the old settings when built and put them back when
// destroyed, so nested ones must end in reverse order.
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
    SetExitWork(nullptr);
    SetPollWork(nullptr);
    ResetKeep();
    PictureArgument.clear();
    ResetPc();
    ScriptLoad({});
}

// The body must not capture standard error itself, since googletest allows one such capture at a
// time.
std::pair<int, std::string> StopOf(const std::function<void()>& body) {
    testing::internal::CaptureStderr();
    int code = RunScripted(body);
    return {code, testing::internal::GetCapturedStderr()};
}

void StartQuietly(uint16_t pageCount) {
    testing::internal::CaptureStdout();
    StartUp(pageCount);
    testing::internal::GetCapturedStdout();
}

ScratchDir::ScratchDir() {
    previous_ = std::filesystem::current_path().string();
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char name[] = "/tmp/farbix-test-XXXXXX";
    path_ = mkdtemp(name);
    std::filesystem::current_path(path_);
    const char* state = std::getenv("XDG_STATE_HOME");
    hadState_ = state != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv. hadState_ tells an unset
    // variable from an empty one.
    if (state) previousState_ = state;
    setenv("XDG_STATE_HOME", (path_ + "/state").c_str(), 1);
}

ScratchDir::~ScratchDir() {
    if (hadState_)
        setenv("XDG_STATE_HOME", previousState_.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    std::filesystem::current_path(previous_);
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
    WriteTestFile((std::filesystem::path(path_) / name).string(), bytes);
}

std::string ScratchDir::Read(const std::string& name) const {
    return ReadTestFile((std::filesystem::path(path_) / name).string());
}

std::string SourceDir() {
    const char* source = std::getenv("FARBIX_SOURCE");
    return source ? source : FARBIX_SOURCE_DIR;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    struct rlimit limited = previous_;
    // Only the soft limit is lowered; with the hard limit unchanged, the process may raise it
    // again.
    limited.rlim_cur = bytes;
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
}

// The limit is lifted before the handler returns, as SIGXFSZ would by default end the process.
FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, handler_);
}

// A process has one alarm, so a second guard replaces the first one's time, and its end cancels
// both.
HangGuard::HangGuard(unsigned seconds) { alarm(seconds); }
HangGuard::~HangGuard() { alarm(0); }

std::vector<std::string> EntriesOf(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // A directory that cannot be opened gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
