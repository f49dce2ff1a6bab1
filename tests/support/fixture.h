// Shared test fixtures: fresh program state and a scratch directory.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_state.h"

// A fresh empty directory that is the working directory while it lives;
// meanwhile XDG_STATE_HOME names its "state", so that a rescued picture
// never lands in the real state directory.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }
    // Writes a file (relative to the scratch directory) with the given bytes.
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;

private:
    std::string path_, previous_, previousState_;
    bool hadState_ = false;
};

// A test whose program state is reset before and after, in a scratch dir.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
    ScratchDir dir;
};

// Runs body on the scripted host; its exit code (-1: it returned) and what
// it wrote on standard error, such as the run-time error stop's line.
std::pair<int, std::string> StopOf(const std::function<void()>& body);

// StartUp with the given EMS pages, its lines to standard output dropped.
void StartQuietly(uint16_t pageCount = 40);

// A ProgramTest past StartUp(40): the picture, layers and EMS pages exist.
class StartedTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        StartQuietly();
    }
};

// The repository's source folder (for the shipped dat/ art).
std::string SourceDir();

// While it lives, the files this process writes may not grow beyond the
// given bytes (RLIMIT_FSIZE) and SIGXFSZ is ignored, as the programs ignore
// it: a write past the limit fails with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();

private:
    struct rlimit previous_;
    void (*handler_)(int);
};

// While it lives, a test that waits for ever ends the test binary
// (SIGALRM) after the given seconds instead of hanging.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds);
    ~HangGuard();
};

// The names in a directory (without . and ..), sorted.
std::vector<std::string> EntriesOf(const std::string& directory);
