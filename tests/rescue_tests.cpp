// The rescue of an unsaved picture, in whole sessions on the scripted host:
// which changes count, the file and its name, the fall-back directory, and
// every way out (Esc, the host ending the program at a poll as the closed
// window does, a run-time error stop, a signal noted during the loop or a
// wait).
#include "dialogs/rescue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "dialogs/palettes.h"
#include "editor/editor.h"
#include "editor/state.h"
#include "tests/support/buttons.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;

enum : uint16_t { KeyA = 0x1E61, KeyB = 0x3062 };

const std::string RescueLine = "paint: unsaved picture kept in pho/rescue01.bmp\n";

class RescueTest : public TinyArtSessionTest {
protected:
    void SetUp() override {
        TinyArtSessionTest::SetUp();
        fs::create_directory("pho");
    }

    // The session from start-up with the toolbar shown, the steps of the
    // case, then (unless the case ended the program) Esc: exit code and
    // standard error.
    static std::pair<int, std::string> Session(const std::function<void(Script&)>& steps, bool esc = true) {
        Script s;
        StartWithToolbar(s);
        steps(s);
        if (esc) RunToEsc(s);
        Hold(s, 20);  // room for a program that goes on: the checks then tell
        return StopOf([&] {
            ScriptLoad(s);
            RunEditor();
        });
    }

    // The next case of a table: the program state of its start and an
    // empty pho.
    static void NextCase() {
        ResetProgramState();
        fs::remove_all("pho");
        fs::create_directory("pho");
    }

    // The names in a directory (none for a missing one).
    static std::set<std::string> Names(const std::string& path) {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(path, error)) names.insert(entry.path().filename());
        return names;
    }
    // The same, sorted, separated by spaces.
    static std::string Listing(const std::string& path) {
        std::string all;
        for (const std::string& name : Names(path)) all += (all.empty() ? "" : " ") + name;
        return all;
    }
};

// A stroke with the start pen and colour 46 over the white splash.
static void PaintStroke(Script& s) { Drag(s, 120, 100, 200, 100, 4); }

// The save button: the name box shows.
static void ToNameBox(Script& s) {
    ButtonPoint save = ButtonCentre(AreaSave);
    Click(s, save.x, save.y);
    Hold(s);  // the click's own pass; the dialog flushes the keys first
}

// The name box, the name "ab" and Enter: the resolution screen shows.
static void ToResolutionScreen(Script& s) {
    ToNameBox(s);
    TypeKey(s, KeyA);
    TypeKey(s, KeyB);
    TypeKey(s, KeyEnter);
    Hold(s);
}

// A save as "ab" of the size of the key.
static void SaveAb(Script& s, uint16_t sizeKey) {
    ToResolutionScreen(s);
    TypeKey(s, sizeKey);
    Hold(s, 4);
}

// The open button and Enter on the first file of pho.
static void OpenFirstFile(Script& s) {
    ButtonPoint open = ButtonCentre(AreaOpen);
    Click(s, open.x, open.y);
    Hold(s);
    TypeKey(s, KeyEnter);
    Hold(s, 4);
}

TEST_F(RescueTest, OnlyAPictureOrColoursChangedSinceTheStartTheLastOpenOrTheLastSaveAreKept) {
    const struct {
        const char* what;
        std::function<void(Script&)> steps;
        bool kept;
    } cases[] = {
        {"nothing done", [](Script&) {}, false},
        {"a stroke", PaintStroke, true},
        {"a palette variant key", [](Script& s) { TypeKey(s, KeyDigit2); }, true},
        {"scrolling, the preview and the toolbar hidden",
         [](Script& s) {
             TypeKey(s, KeyRight);
             TypeKey(s, KeyDown);
             ButtonPoint preview = ButtonCentre(AreaPreview);
             Click(s, preview.x, preview.y);
             TypeKey(s, KeyEsc);
             Hold(s, 2);
             TypeKey(s, KeyEnter);
         },
         false},
        {"a stroke, then a save of size 2 (a smaller size is a save too)",
         [](Script& s) {
             PaintStroke(s);
             SaveAb(s, KeyDigit2);
         },
         false},
        {"a save of size 1, then a stroke",
         [](Script& s) {
             SaveAb(s, KeyDigit1);
             PaintStroke(s);
         },
         true},
        {"a stroke undone with Ctrl+Z",
         [](Script& s) {
             PaintStroke(s);
             TypeKey(s, KeyCtrlZ);
             Hold(s);
         },
         false},
        {"a save of size 1, a stroke, then Ctrl+Z and Ctrl+Y",
         [](Script& s) {
             SaveAb(s, KeyDigit1);
             PaintStroke(s);
             TypeKey(s, KeyCtrlZ);
             Hold(s);
             TypeKey(s, KeyCtrlY);
             Hold(s);
         },
         true},
        {"a stroke, a save of size 1, then Ctrl+Z",
         [](Script& s) {
             PaintStroke(s);
             SaveAb(s, KeyDigit1);
             TypeKey(s, KeyCtrlZ);
             Hold(s);
         },
         true},
        {"a stroke, then an open", [](Script& s) {
             PaintStroke(s);
             OpenFirstFile(s);
         },
         false},
        {"an open, then a stroke",
         [](Script& s) {
             OpenFirstFile(s);
             PaintStroke(s);
         },
         true},
        // (not for a user who may write into a read-only directory)
        {"a stroke, then a save that fails",
         [](Script& s) {
             PaintStroke(s);
             Check(s, [] { chmod("pho", 0555); });
             SaveAb(s, KeyDigit1);
             Check(s, [] { chmod("pho", 0755); });
             TypeKey(s, KeyEsc);  // closes the message page
             Hold(s, 3);
         },
         true},
    };
    const bool readOnlyHolds = [] {
        fs::create_directory("ro");
        chmod("ro", 0555);
        bool holds = access("ro", W_OK) != 0;
        chmod("ro", 0755);
        fs::remove("ro");
        return holds;
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!readOnlyHolds && std::string(c.what).find("fails") != std::string::npos) continue;
        NextCase();
        dir.Write("pho/aa.bmp", BmpFileBytes({.width = 64, .height = 32}));
        auto [code, errors] = Session(c.steps);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(fs::exists("pho/rescue01.bmp"), c.kept);
        EXPECT_EQ(errors, c.kept ? RescueLine : "");
        // The state directory holds the keeping's lock of the starts and
        // nothing else once paint has ended.
        EXPECT_EQ(EntriesOf("state/farbix"), std::vector<std::string>{"give-back.lock"})
            << "nothing goes to the state directory while pho takes it";
    }
}

TEST_F(RescueTest, TheRescuedFileIsTheSameBytesAsASaveOfSizeOne) {
    // The same picture and colours twice: once saved at size 1, once rescued.
    auto work = [](Script& s) {
        PaintStroke(s);
        TypeKey(s, KeyDigit1);  // red and blue swapped, in the colour table only
        Drag(s, 150, 60, 150, 180, 3);
        TypeKey(s, KeyRight);   // the view away from the top-left
    };
    auto [savedCode, savedErrors] = Session([&](Script& s) {
        work(s);
        SaveAb(s, KeyDigit1);
    });
    EXPECT_EQ(savedCode, 0);
    EXPECT_EQ(savedErrors, "") << "nothing is rescued right after a save";
    ASSERT_EQ(Listing("pho"), "ab.bmp");
    EXPECT_EQ(ScriptSavedPictures(), std::vector<std::string>{"pho/ab.bmp"}) << "the save is handed to the host";

    ResetProgramState();
    auto [code, errors] = Session(work);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, RescueLine);
    const std::string saved = dir.Read("pho/ab.bmp"), rescued = dir.Read("pho/rescue01.bmp");
    ASSERT_EQ(rescued.size(), 1078u + 640u * 400u);
    EXPECT_TRUE(rescued == saved) << "the rescued file differs from the size-1 save";
    EXPECT_TRUE(ScriptSavedPictures().empty()) << "neither the rescue nor the keep file is handed over as a save";
}

TEST_F(RescueTest, TheFirstFreeNameIsTakenAndNothingThereIsReplaced) {
    const struct {
        const char* what;
        std::function<void()> before;
        const char* written;   // path of the rescue file
    } cases[] = {
        {"rescue01 is a file", [] { WriteTestFile("pho/rescue01.bmp", "mine"); }, "pho/rescue02.bmp"},
        {"rescue01 in other letters", [] { WriteTestFile("pho/RESCUE01.BMP", "mine"); }, "pho/rescue02.bmp"},
        {"rescue01 is a link to nowhere", [] { (void)symlink("gone.bmp", "pho/rescue01.bmp"); },
         "pho/rescue02.bmp"},
        {"rescue01 is a directory, rescue02 a file",
         [] {
             fs::create_directory("pho/rescue01.bmp");
             WriteTestFile("pho/rescue02.bmp", "mine");
         },
         "pho/rescue03.bmp"},
        {"a gap at rescue02",
         [] {
             WriteTestFile("pho/rescue01.bmp", "mine");
             WriteTestFile("pho/rescue03.bmp", "mine");
         },
         "pho/rescue02.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NextCase();
        c.before();
        std::set<std::string> expected = Names("pho");
        expected.insert(fs::path(c.written).filename());
        auto [code, errors] = Session(PaintStroke);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(errors, std::string("paint: unsaved picture kept in ") + c.written + "\n");
        EXPECT_EQ(ReadTestFile(c.written).size(), 1078u + 640u * 400u);
        for (const auto& entry : fs::directory_iterator("pho")) {
            if (entry.path() == c.written || fs::is_directory(entry.symlink_status())) continue;
            if (fs::is_symlink(entry.symlink_status())) {
                EXPECT_FALSE(fs::exists(entry.path())) << "the link was followed";
                continue;
            }
            EXPECT_EQ(ReadTestFile(entry.path().string()), "mine") << entry.path();
        }
        EXPECT_EQ(Names("pho"), expected) << "one file added";
    }
}

TEST_F(RescueTest, WithoutAWritablePictureDirectoryTheStateDirectoryTakesIt) {
    const std::string scratch = dir.path();
    const struct {
        const char* what;
        std::function<void()> before;
        std::string written;
    } cases[] = {
        {"pho missing (it is not made)", [] { fs::remove_all("pho"); }, scratch + "/state/farbix/rescue01.bmp"},
        {"pho a plain file",
         [] {
             fs::remove_all("pho");
             WriteTestFile("pho", "not a directory");
         },
         scratch + "/state/farbix/rescue01.bmp"},
        {"all 99 names of pho taken",
         [] {
             for (int n = 1; n <= 99; n++)
                 WriteTestFile("pho/rescue" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".bmp", "mine");
         },
         scratch + "/state/farbix/rescue01.bmp"},
        {"pho missing and rescue01 of the state directory taken",
         [] {
             fs::remove_all("pho");
             WriteTestFile("state/farbix/rescue01.bmp", "mine");
         },
         scratch + "/state/farbix/rescue02.bmp"},
        {"pho missing, no XDG_STATE_HOME: below HOME",
         [] {
             fs::remove_all("pho");
             unsetenv("XDG_STATE_HOME");
         },
         scratch + "/home/.local/state/farbix/rescue01.bmp"},
        {"pho missing, a relative XDG_STATE_HOME is not used",
         [] {
             fs::remove_all("pho");
             setenv("XDG_STATE_HOME", "state", 1);
         },
         scratch + "/home/.local/state/farbix/rescue01.bmp"},
    };
    const char* home = std::getenv("HOME");
    const std::optional<std::string> realHome = home ? std::optional<std::string>(home) : std::nullopt;
    setenv("HOME", (scratch + "/home").c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NextCase();
        setenv("XDG_STATE_HOME", (scratch + "/state").c_str(), 1);
        fs::remove_all("state");
        fs::remove_all("home");
        c.before();
        const fs::path folder = fs::path(c.written).parent_path();
        const bool made = !fs::exists(folder);
        const bool phoThere = fs::exists("pho");
        auto [code, errors] = Session(PaintStroke);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(errors, "paint: unsaved picture kept in " + c.written + "\n");
        EXPECT_EQ(ReadTestFile(c.written).size(), 1078u + 640u * 400u);
        EXPECT_EQ(fs::exists("pho"), phoThere) << "a missing pho is not made";
        struct stat info;
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        if (made) {
            EXPECT_EQ(info.st_mode & 0777, 0700u) << "a state directory made is the user's own";
        }
    }
    if (realHome)
        setenv("HOME", realHome->c_str(), 1);
    else
        unsetenv("HOME");
    setenv("XDG_STATE_HOME", (scratch + "/state").c_str(), 1);
}

TEST_F(RescueTest, AReadOnlyPictureDirectoryGetsNothingNotEvenATemporaryFile) {
    chmod("pho", 0555);
    if (access("pho", W_OK) == 0) {
        chmod("pho", 0755);
        GTEST_SKIP() << "this user may write into read-only directories";
    }
    auto [code, errors] = Session(PaintStroke);
    chmod("pho", 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "paint: unsaved picture kept in " + dir.path() + "/state/farbix/rescue01.bmp\n");
    EXPECT_EQ(Listing("pho"), "");
}

TEST_F(RescueTest, ThePicturesBelowADirectoryArgumentAreRescuedThere) {
    fs::create_directories("art/pho");
    PictureArgument = "art/";
    auto [code, errors] = Session(PaintStroke);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "paint: unsaved picture kept in art/pho/rescue01.bmp\n");
    EXPECT_EQ(Listing("art/pho"), "rescue01.bmp");
    EXPECT_EQ(Listing("pho"), "");
}

// With nowhere to keep it, the line gives the reason of the step that
// failed (the state directory's mkdir, not the missing file after it) and
// paint ends with exit code 1, so that a script can tell the picture is lost.
TEST_F(RescueTest, WhenNothingCanBeWrittenItSaysWhyAndEndsWithExitCode1) {
    // A state directory that cannot be made: below a plain file, and where
    // the system refuses a new directory (sysfs), whatever mkdir says there.
    dir.Write("plain", "x");
    const std::string refusing = "/sys/farbix-rescue-test";
    const int refusal = mkdir(refusing.c_str(), 0700) == 0 ? 0 : errno;
    if (refusal == 0) rmdir(refusing.c_str());
    const struct {
        const char* what;
        std::string state;
        int error;
    } cases[] = {
        {"below a plain file", dir.path() + "/plain/state", ENOTDIR},
        {"a directory the system refuses", refusing, refusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.error == 0 || c.error == ENOENT) continue;  // nothing refuses it here
        NextCase();
        fs::remove_all("pho");
        setenv("XDG_STATE_HOME", c.state.c_str(), 1);
        auto [code, errors] = Session(PaintStroke);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(errors, "paint: unsaved picture lost: no rescue file could be written in pho/ or " + c.state +
                              "/farbix/ (" + std::strerror(c.error) + ")\n");
    }
    setenv("XDG_STATE_HOME", (dir.path() + "/state").c_str(), 1);
}

// ---------------------------------------------------------------------------
// The other ways out.

// While it lives, paint's signals are noted as paint notes them; then they
// are back to their default actions.
class NotedSignals {
public:
    NotedSignals() { ConsoleNoteSignals(); }
    ~NotedSignals() {
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) std::signal(signalNumber, SIG_DFL);
        ConsoleTakeNotedSignal();
    }
};

// A step that raises the signal, noted by the handler at once.
static void RaiseAt(Script& s, int signalNumber) {
    Check(s, [signalNumber] { std::raise(signalNumber); });
}

TEST_F(RescueTest, ANotedSignalEndsTheProgramAtTheNextPollAfterTheRescue) {
    NotedSignals noted;
    const struct {
        const char* what;
        int signalNumber;
        std::function<void(Script&)> before;   // up to the wait the signal comes in
        bool kept;
    } cases[] = {
        {"SIGTERM in the editor loop", SIGTERM, PaintStroke, true},
        {"SIGHUP in the editor loop", SIGHUP, PaintStroke, true},
        {"SIGINT in the editor loop", SIGINT, PaintStroke, true},
        {"SIGTERM with nothing changed", SIGTERM, [](Script&) {}, false},
        {"SIGTERM in the save's name box",
         SIGTERM,
         [](Script& s) {
             PaintStroke(s);
             ToNameBox(s);
         },
         true},
        {"SIGTERM on the resolution screen",
         SIGTERM,
         [](Script& s) {
             PaintStroke(s);
             ToResolutionScreen(s);
         },
         true},
        {"SIGTERM on the open dialog's error page (a sleeping wait)",
         SIGTERM,
         [](Script& s) {
             Check(s, [] { WriteTestFile("pho/bad.bmp", BmpFileBytes({.bitCount = 4})); });
             PaintStroke(s);
             OpenFirstFile(s);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NextCase();
        auto [code, errors] = Session([&](Script& s) {
            c.before(s);
            RaiseAt(s, c.signalNumber);
            Hold(s, 7);
        }, false);
        EXPECT_EQ(code, 128 + c.signalNumber);
        EXPECT_EQ(ScriptStepsLeft(), 27u) << "the poll after the signal ended the program";
        EXPECT_EQ(errors, c.kept ? RescueLine : "");
        std::string left = Listing("pho");
        EXPECT_EQ(left.find("bmpsave"), std::string::npos) << left;
        EXPECT_EQ(fs::exists("pho/rescue01.bmp"), c.kept);
    }
}

TEST_F(RescueTest, ASignalAfterTheSizeKeyLetsTheSaveFinishAndLeavesNothingToRescue) {
    NotedSignals noted;
    auto [code, errors] = Session([](Script& s) {
        PaintStroke(s);
        ToResolutionScreen(s);
        TypeKey(s, KeyDigit1);
        RaiseAt(s, SIGTERM);  // noted at the poll after the key was read, before the file is written
        Hold(s, 7);
    }, false);
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Listing("pho"), "ab.bmp");
    EXPECT_EQ(dir.Read("pho/ab.bmp").size(), 1078u + 640u * 400u);
}

TEST_F(RescueTest, AnEndFromTheHostAtAPollOrARunTimeErrorKeepsThePictureToo) {
    const struct {
        const char* what;
        std::function<void()> end;
        int code;
        std::string errors;
    } cases[] = {
        // As the window host does when the window is closed.
        {"ExitProgram(0) at a poll", [] { ExitProgram(0); }, 0, RescueLine},
        {"a run-time error stop", [] { RunError(101); }, 101, "Runtime error 101: Disk write error\n" + RescueLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NextCase();
        auto [code, errors] = Session([&](Script& s) {
            PaintStroke(s);
            Check(s, c.end);
        }, false);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(Listing("pho"), "rescue01.bmp");
    }
}

TEST_F(RescueTest, ASignalIgnoredFromTheStartStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    {
        NotedSignals noted;
        struct sigaction now = {};
        sigaction(SIGHUP, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        sigaction(SIGTERM, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_IGN);
        EXPECT_NE(now.sa_handler, SIG_DFL);
    }
}
