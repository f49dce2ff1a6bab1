// The keep file and its give-back, in whole sessions on the scripted host:
// when the picture is kept (by the script's clock), what the file holds, a
// stroke kept as it grows, the file's end at a save and at the orderly end,
// and what a start does with the keep files that other runs left: taken
// names, the fall-back directory, the files of a live run left alone.
#include "dialogs/keep.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "canvas/document.h"
#include "canvas/picture.h"
#include "devices/files.h"
#include "devices/script.h"
#include "dialogs/rescue.h"
#include "editor/editor.h"
#include "editor/state.h"
#include "tests/support/buttons.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;

enum : uint16_t { KeyA = 0x1E61 };

// The path is relative to the test's working directory. Tests that need a clean start remove its
// parent, state, as a whole.
const std::string StateDir = "state/farbix";
// This one file stays in the state directory after every session here, so the expected listings
// add it to whatever else should be left.
const std::string OnlyTheStartsLock = "give-back.lock";
// 1078 bytes come before the pixels of an 8-bit BMP: 14 of file header, 40 of info header and 256
// palette entries of 4 bytes. One byte a pixel follows.
constexpr size_t PictureFileBytes = 1078 + PictureBytes;

// The cases share one pattern: a script is recorded, the editor plays it from start to end, and
// then the exit code, the error lines and the two directories, pho and state/farbix, are examined.
class KeepTest : public TinyArtSessionTest {
protected:
    void SetUp() override {
        TinyArtSessionTest::SetUp();
        // Rescue files go to pho while it exists. Cases about the fall-back to the state directory
        // remove it again.
        fs::create_directory("pho");
    }

    // The session from start-up with the toolbar shown, the steps of the
    // case, then Esc: exit code and standard error.
    static std::pair<int, std::string> Session(const std::function<void(Script&)>& steps) {
        // The steps only record the script, and the Check bodies run later, while RunEditor plays
        // it. Variables they capture by reference must live until Session returns, as the locals
        // of a test do. An unsaved change is rescued when Esc ends the run, so errors then names
        // the rescue file.
        Script s;
        StartWithToolbar(s);
        steps(s);
        RunToEsc(s);
        Hold(s, 20);
        return StopOf([&] {
            ScriptLoad(s);
            RunEditor();
        });
    }

    // This run's keep file's bytes, empty when there is none.
    static std::string KeptNow() {
        const std::string path = KeepFilePath();
        // Keeping may be on, with a path known, while no file has been written yet or the file is
        // gone again. Both give the empty string, as does a run that does not keep.
        return !path.empty() && fs::exists(path) ? ReadTestFile(path) : "";
    }

    // True when the picture file holds the picture as it is now, row for row.
    static bool FileHoldsPicture(const std::string& bytes) {
        // The size is checked first, so the row offsets below stay inside the string.
        if (bytes.size() != PictureFileBytes) return false;
        uint8_t row[PictureWidth];
        for (uint32_t y = 0; y < PictureHeight; y++) {
            // The rows come from the live picture, so this is meant for a Check within a session,
            // not for use after its end. Only pixels are compared, not the header or the palette.
            GetPictureRow(y, row, PictureWidth);
            // A BMP stores its bottom row first: picture row 0 is the last in the file, and row
            // PictureHeight - 1 starts right at byte 1078.
            if (bytes.compare(1078 + size_t(PictureHeight - 1 - y) * PictureWidth, PictureWidth,
                              reinterpret_cast<const char*>(row), PictureWidth) != 0)
                return false;
        }
        return true;
    }
};

// A stroke with the start pen and colour 46 over the white splash.
static void PaintStroke(Script& s) { Drag(s, 120, 100, 200, 100, 4); }

static void Advance(Script& s, uint64_t milliseconds) {
    // The number is captured by value, because this function has long returned when the step is
    // played. The clock moves only at that point of the script.
    Check(s, [=] { ScriptAdvanceClock(milliseconds); });
}

TEST_F(KeepTest, AChangeIsKeptWhenTheDelayHasPassedOnTheClockAndNotBefore) {
    std::string kept;
    auto [code, errors] = Session([&](Script& s) {
        Check(s, [] {
            EXPECT_NE(KeepFilePath(), "") << "the run keeps from the loop's start";
            EXPECT_TRUE(KeptNow().empty()) << "an unchanged picture has no keep file";
        });
        PaintStroke(s);
        // The two advances add up to exactly KeepDelay, so the checks pin the moment from both
        // sides: nothing one millisecond before it, the file at it.
        Advance(s, KeepDelay - 1);
        Check(s, [] { EXPECT_TRUE(KeptNow().empty()) << "kept before the delay"; });
        Advance(s, 1);
        Check(s, [&] {
            kept = KeptNow();
            EXPECT_TRUE(FileHoldsPicture(kept)) << "the keep file holds the picture with the stroke";
            // Keeping is not saving: the picture still counts as unsaved.
            EXPECT_EQ(FarbixUnsaved(), 1);
        });
        // No change was made since the last keep, so even ten delays leave the same bytes in
        // place.
        Advance(s, 10 * KeepDelay);
        Check(s, [&] { EXPECT_TRUE(KeptNow() == kept) << "an unchanged picture is not written again"; });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "paint: unsaved picture kept in pho/rescue01.bmp\n");
    // The rescue at the end must match what was kept earlier, byte for byte and not just in its
    // pixels.
    EXPECT_TRUE(ReadTestFile("pho/rescue01.bmp") == kept) << "the keep file is the rescue's bytes";
    EXPECT_EQ(EntriesOf(StateDir), std::vector<std::string>{OnlyTheStartsLock})
        << "the orderly end removes the keep file and its lock after the rescue";
}

TEST_F(KeepTest, ALongStrokeIsKeptAsItGrows) {
    std::string first, second;
    auto [code, errors] = Session([&](Script& s) {
        Press(s, 100, 100);
        // Presses without a release between them carry on one stroke, so the button is down at
        // both keeps of this test.
        for (int x = 102; x <= 140; x += 2) Press(s, x, 100);
        Advance(s, KeepDelay);
        Check(s, [&] {
            first = KeptNow();
            EXPECT_TRUE(FileHoldsPicture(first)) << "the part drawn so far, the button still held";
        });
        for (int x = 142; x <= 200; x += 2) Press(s, x, 100);
        // The file was up to date a moment ago, and the new part does not reach it at once: a
        // further change needs a delay of its own.
        Check(s, [&] { EXPECT_TRUE(KeptNow() == first) << "the stroke's new part waits for its delay"; });
        Advance(s, KeepDelay);
        Check(s, [&] {
            second = KeptNow();
            EXPECT_TRUE(FileHoldsPicture(second));
            EXPECT_TRUE(second != first) << "the grown stroke is kept again";
            EXPECT_EQ(StrokeActive > 0, true) << "still within the stroke";
        });
        // The release adds nothing to the picture, which is why the rescue file can be compared
        // with the second keep.
        Release(s);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ReadTestFile("pho/rescue01.bmp") == second);
}

TEST_F(KeepTest, WhatTheRescueWouldNotKeepHasNoKeepFile) {
    const struct {
        const char* what;
        // Each function adds its steps to the script that Session is recording, between the
        // start-up and the Esc.
        std::function<void(Script&)> steps;
    } cases[] = {
        {"nothing done, for a long time", [](Script& s) { Advance(s, 100 * KeepDelay); }},
        {"a stroke undone within the delay",
         [](Script& s) {
             PaintStroke(s);
             TypeKey(s, KeyCtrlZ);
             Hold(s);
             Advance(s, KeepDelay);
         }},
        {"a stroke kept, then undone: the file goes at the delay",
         [](Script& s) {
             PaintStroke(s);
             Advance(s, KeepDelay);
             // This shows that there was a file to remove. Without it the case would also pass if
             // nothing had ever been kept.
             Check(s, [] { EXPECT_FALSE(KeptNow().empty()); });
             TypeKey(s, KeyCtrlZ);
             Hold(s);
             // Undoing does not remove the file at once. As with a write, the removal is awaited
             // after one more delay.
             Advance(s, KeepDelay);
         }},
        {"a stroke kept, then saved: the file goes at the delay",
         [](Script& s) {
             PaintStroke(s);
             Advance(s, KeepDelay);
             Check(s, [] { EXPECT_FALSE(KeptNow().empty()); });
             ButtonPoint save = ButtonCentre(AreaSave);
             Click(s, save.x, save.y);
             Hold(s);
             TypeKey(s, KeyA);
             TypeKey(s, KeyEnter);
             Hold(s);
             TypeKey(s, KeyDigit1);
             Hold(s, 4);
             // The save must have gone through before the clock moves, or the missing file below
             // would have another cause.
             Check(s, [] { EXPECT_EQ(FarbixUnsaved(), 0); });
             Advance(s, KeepDelay);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The editor runs several times in one process, so its state and both directories are
        // cleared, or a case would start with what the last one left.
        ResetProgramState();
        fs::remove_all("pho");
        fs::remove_all("state");
        fs::create_directory("pho");
        auto [code, errors] = Session([&](Script& s) {
            c.steps(s);
            // This looks while the run is still going, since the orderly end would remove a keep
            // file anyway.
            Check(s, [] { EXPECT_TRUE(KeptNow().empty()); });
        });
        EXPECT_EQ(code, 0);
        // No error line and no rescue file means that the end, too, found nothing worth rescuing.
        EXPECT_EQ(errors, "");
        EXPECT_FALSE(fs::exists("pho/rescue01.bmp"));
        EXPECT_EQ(EntriesOf(StateDir), std::vector<std::string>{OnlyTheStartsLock});
    }
}

TEST_F(KeepTest, ThePageCanKeepAtOnceAndAskWhetherAChangeIsUnsaved) {
    EXPECT_EQ(FarbixUnsaved(), 0) << "before the editor runs";
    // Outside a run there is no picture to keep, and the call has to return without doing
    // anything.
    FarbixKeepNow();  // nothing to keep yet, and no harm
    std::string kept;
    auto [code, errors] = Session([&](Script& s) {
        Check(s, [] {
            EXPECT_EQ(FarbixUnsaved(), 0);
            FarbixKeepNow();
            EXPECT_TRUE(KeptNow().empty());
        });
        PaintStroke(s);
        Check(s, [&] {
            EXPECT_EQ(FarbixUnsaved(), 1);
            // The clock is not advanced in this script, so the file can only come from this call.
            FarbixKeepNow();
            kept = KeptNow();
            EXPECT_TRUE(FileHoldsPicture(kept)) << "kept at once, without the delay";
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ReadTestFile("pho/rescue01.bmp") == kept);
}

// A live run's lock: an open file description of the lock file with its
// lock, as another process holds it.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) {
        // flock ties a lock to the open file description. The editor opens the same file anew and
        // so finds it locked, although both are in one process.
        descriptor_ = open(path.c_str(), O_RDWR | O_CREAT, 0600);
        // LOCK_NB makes a lock that is already taken fail the expectation at once, where a plain
        // flock would hang the test.
        EXPECT_EQ(flock(descriptor_, LOCK_EX | LOCK_NB), 0);
    }
    // Closing the only descriptor gives up the lock but leaves the lock file in the directory.
    ~HeldLock() { close(descriptor_); }

private:
    int descriptor_;
};

TEST_F(KeepTest, AStartGivesBackTheKeepFilesOfEndedRunsByTheRescuesRules) {
    // The two pictures differ in size, so their bytes tell which keep file a rescue file came
    // from.
    const std::string a = BmpFileBytes({.width = 640, .height = 400});
    const std::string b = BmpFileBytes({.width = 64, .height = 32});
    const std::string earlier = "paint: unsaved picture of an earlier run kept in ";
    // Rescue files in the state directory are named by their absolute path in the message, those
    // in pho by a relative one.
    const std::string stateAbsolute = (fs::current_path() / "state/farbix/").string();
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // written before the start
        bool noPho;
        bool liveLock;                 // keep-9-9-live.lock is held while the run starts
        std::vector<std::string> pho;  // afterwards
        // The start's own lock file is left out here and added before the comparison.
        std::vector<std::string> state;
        std::string errors;
    } cases[] = {
        {"an ended run's keep file, no lock file: rescue01",
         {{StateDir + "/keep-1-1-aaaa.bmp", a}}, false, false, {"rescue01.bmp"}, {}, earlier + "pho/rescue01.bmp\n"},
        {"an ended run's lock file, held by nobody, goes with it",
         {{StateDir + "/keep-1-1-aaaa.bmp", a}, {StateDir + "/keep-1-1-aaaa.lock", ""}}, false, false,
         {"rescue01.bmp"}, {}, earlier + "pho/rescue01.bmp\n"},
        {"taken names are passed over, in any letter case, and nothing is replaced",
         {{StateDir + "/keep-1-1-aaaa.bmp", a}, {"pho/RESCUE01.BMP", "mine"}, {"pho/rescue02.bmp", "mine"}}, false,
         false, {"RESCUE01.BMP", "rescue02.bmp", "rescue03.bmp"}, {}, earlier + "pho/rescue03.bmp\n"},
        {"two ended runs: two rescue files in the order of their names",
         {{StateDir + "/keep-1-1-aaaa.bmp", a}, {StateDir + "/keep-2-1-bbbb.bmp", b}}, false, false,
         {"rescue01.bmp", "rescue02.bmp"}, {}, earlier + "pho/rescue01.bmp\n" + earlier + "pho/rescue02.bmp\n"},
        {"no picture directory: the state directory takes it",
         {{StateDir + "/keep-1-1-aaaa.bmp", a}}, true, false, {}, {"rescue01.bmp"},
         earlier + stateAbsolute + "rescue01.bmp\n"},
        {"a live run's keep file is left alone",
         {{StateDir + "/keep-9-9-live.bmp", a}}, false, true, {}, {"keep-9-9-live.bmp", "keep-9-9-live.lock"},
         ""},
        {"a live run beside an ended one: only the ended one is taken",
         {{StateDir + "/keep-1-1-aaaa.bmp", b}, {StateDir + "/keep-9-9-live.bmp", a}}, false, true,
         {"rescue01.bmp"}, {"keep-9-9-live.bmp", "keep-9-9-live.lock"}, earlier + "pho/rescue01.bmp\n"},
        {"an ended run's lock file without a keep file goes", {{StateDir + "/keep-3-3-cccc.lock", ""}}, false,
         false, {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetProgramState();
        fs::remove_all("pho");
        fs::remove_all("state");
        if (!c.noPho) fs::create_directory("pho");
        fs::create_directories(StateDir);
        for (const auto& [path, bytes] : c.files) WriteTestFile(path, bytes);
        // The lock has to be held for the whole session, so it lives in the loop's body and is
        // given up when the case ends. The optional builds it in place, which avoids a copy whose
        // destructor would close the same descriptor.
        std::optional<HeldLock> live;
        if (c.liveLock) live.emplace(StateDir + "/keep-9-9-live.lock");
        auto [code, errors] = Session([](Script& s) {
            // Files left from other runs must not stop this run from getting a keep file path of
            // its own.
            Check(s, [] { EXPECT_NE(KeepFilePath(), "") << "the run keeps beside the files it left alone"; });
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(errors, c.errors);
        if (!c.noPho) {
            EXPECT_EQ(EntriesOf("pho"), c.pho);
        }
        std::vector<std::string> state = c.state;
        state.push_back(OnlyTheStartsLock);
        // The added name belongs before names such as keep-9-9-live.bmp, so the list is sorted
        // again to match the listing.
        std::sort(state.begin(), state.end());
        EXPECT_EQ(EntriesOf(StateDir), state);
        // Each rescue file holds the bytes of the keep file it came from.
        for (const auto& [path, bytes] : c.files) {
            // This skips the files that merely occupy rescue names and the lock files, which
            // leaves the keep pictures alone.
            if (path.rfind(StateDir + "/keep-", 0) != 0 || path.find(".bmp") == std::string::npos) continue;
            if (c.liveLock && path.find("live") != std::string::npos) {
                EXPECT_TRUE(ReadTestFile(path) == bytes) << "a live run's keep file is untouched";
                continue;
            }
            bool found = false;
            const std::string folder = c.noPho ? StateDir : "pho";
            // The search goes by content, because the number a picture gets depends on the names
            // already taken. The prefix is in small letters, so the occupied RESCUE01.BMP is not
            // looked at.
            for (const std::string& name : EntriesOf(folder))
                if (name.rfind("rescue", 0) == 0 && ReadTestFile(folder + "/" + name) == bytes) found = true;
            EXPECT_TRUE(found) << path << " was not given back whole";
        }
    }
}

TEST_F(KeepTest, AGivenBackNameWithAControlByteIsQuotedInItsLine) {
    // No picture directory, and a state directory whose name holds a
    // newline: the line naming the rescue file stays one line.
    fs::remove_all("pho");
    const std::string home = (fs::current_path() / "odd\nstate").string();
    // The variable must be set before the session, since the state directory is derived from it
    // when the editor runs: its farbix subdirectory is the one used.
    setenv("XDG_STATE_HOME", home.c_str(), 1);
    fs::create_directories(home + "/farbix");
    WriteTestFile(home + "/farbix/keep-1-1-aaaa.bmp", BmpFileBytes({.width = 640, .height = 400}));
    auto [code, errors] = Session([](Script&) {});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "paint: unsaved picture of an earlier run kept in " + QuotedName(home + "/farbix/rescue01.bmp") +
                          "\n");
    // The single newline is the one that ends the line. An unquoted one from the directory's name
    // would make two.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(fs::exists(home + "/farbix/rescue01.bmp"));
}

TEST_F(KeepTest, AKeepFileWhosePictureNoRescueFileCouldTakeStaysForTheNextStart) {
    // Every rescue name taken, in the picture directory and the state
    // directory: the rescue at the end can write nothing.
    fs::create_directories(StateDir);
    // The rescue names run from 01 to 99. With all of them taken in both places, neither the
    // picture directory nor the fall-back has a name left.
    for (int n = 1; n <= 99; n++) {
        char name[16];
        std::snprintf(name, sizeof name, "rescue%02d.bmp", n);
        WriteTestFile(std::string("pho/") + name, "taken");
        WriteTestFile(StateDir + "/" + name, "taken");
    }
    std::string kept;
    auto [code, errors] = Session([&](Script& s) {
        PaintStroke(s);
        // Only the path is noted during the run, because the file itself is examined after the
        // end.
        Check(s, [&] { kept = KeepFilePath(); });
    });
    EXPECT_EQ(code, 1) << "a changed picture that no rescue file took";
    EXPECT_NE(errors.find("paint: unsaved picture lost"), std::string::npos) << errors;
    ASSERT_TRUE(fs::exists(kept)) << "the keep file is the picture's only copy now";
    // The last four characters, .bmp, are exchanged for .lock. With its lock gone, the keep file
    // counts as that of an ended run, so the next start tries to give it back.
    EXPECT_FALSE(fs::exists(kept.substr(0, kept.size() - 4) + ".lock"));

    // The next start cannot give it back either and says where it stays.
    const std::string picture = ReadTestFile(kept);
    EXPECT_EQ(picture.size(), PictureFileBytes);
    ResetProgramState();
    auto [again, said] = Session([](Script&) {});
    // The second run changed no picture of its own, and failing to give back an older one does not
    // alter its exit code.
    EXPECT_EQ(again, 0);
    EXPECT_NE(said.find("not given back"), std::string::npos) << said;
    EXPECT_NE(said.find(kept), std::string::npos) << said;
    EXPECT_TRUE(ReadTestFile(kept) == picture);
}

TEST_F(KeepTest, AStartRemovesTheTemporaryFilesOfKilledKeepWritesButNoneYoung) {
    fs::create_directories(StateDir);
    for (const char* name : {".bmpsave.old111", ".keepback.old222", ".bmpsave.new333"})
        WriteTestFile(StateDir + "/" + name, "part of a picture");
    // Writing a file sets its time to now, so the two old ones are dated back an hour afterwards.
    // The third keeps its fresh time and stands for a write still going on.
    for (const char* name : {".bmpsave.old111", ".keepback.old222"})
        fs::last_write_time(StateDir + "/" + name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    auto [code, errors] = Session([](Script&) {});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "");
    // The list shows both kinds of old temporary file gone, and the young one still there although
    // its name starts like one of them: age decides, not the name alone.
    EXPECT_EQ(EntriesOf(StateDir), (std::vector<std::string>{".bmpsave.new333", OnlyTheStartsLock}))
        << "one being written now (younger than 2 s) is left alone";
}
