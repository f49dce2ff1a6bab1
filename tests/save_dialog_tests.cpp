// The save dialog: the name box, the resolution screen and the file written.
#include "dialogs/save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "dialogs/open.h"
#include "dialogs/palettes.h"
#include "editor/state.h"
#include "formats/bmp.h"
#include "tests/support/fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/test_files.h"

// Key words of the keys typed here.
enum : uint16_t {
    KeyBackspace = 0x0E08,
    KeyX = 0x2D78,
    KeySpace = 0x3920,
    KeyStar = 0x092A,
    KeyDot = 0x342E,
    KeySlash = 0x352F,
    KeyQuestion = 0x353F,
    KeyRes1 = 0x0231,
    KeyRes2 = 0x0332,
    KeyRes3 = 0x0433,
    KeyRes4 = 0x0534,
};

// Each key word holds the scan code in the high byte and the ASCII code in the low one, so 0x1E61
// is the letter a. Keys() indexes by c - 'a', so the entries must stay in alphabetical order
// without gaps, and only a to j may be asked for.
static const uint16_t LetterKeys[] = {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265,
                                      0x2166, 0x2267, 0x2368, 0x1769, 0x246A};  // a..j

// A step that types one key.
static ScriptStep KeyStep(uint16_t key) {
    ScriptStep step;
    step.keys = {key};
    return step;
}

// Gives each test the same start: a known colour table, a patterned picture and a dialog without
// state from an earlier test. The static helpers build key scripts, run a dialog on them and take
// the written file apart.
class SaveDialogTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ResetSaveDialog();
        StartUp(40);
        // Channels stay within 0..63, so a saved value of four times the channel still fits a byte
        // (63 * 4 = 252). The three formulas differ, so swapped channels show up: entry 77 is red
        // 13, green 19, blue 50.
        for (int i = 0; i < 256; i++) {
            Video.dac[i][0] = uint8_t(i % 64);
            Video.dac[i][1] = uint8_t((i / 4) % 64);
            Video.dac[i][2] = uint8_t(63 - i % 64);
        }
        FillPictureWithPattern(0);
    }
    void TearDown() override {
        ResetSaveDialog();
        ProgramTest::TearDown();
    }

    // One key per step (the dialogs act on one key per pass), then enough
    // empty steps for the frames that follow the last key.
    static void RunKeys(const std::vector<uint16_t>& keys, void (*dialog)() = SaveDialog) {
        std::vector<ScriptStep> steps;
        for (uint16_t key : keys) {
            ScriptStep step;
            step.keys = {key};
            steps.push_back(step);
        }
        // The added steps carry no keys; a single Esc thus becomes a script of four steps.
        steps.resize(steps.size() + 3);
        ScriptLoad(steps);
        dialog();
    }
    static std::vector<uint16_t> Keys(const std::string& letters) {
        std::vector<uint16_t> keys;
        for (char c : letters) keys.push_back(LetterKeys[c - 'a']);
        return keys;
    }
    // The first list is taken by value, so the caller's keys stay as they were and the result can
    // be built in one expression.
    static std::vector<uint16_t> Then(std::vector<uint16_t> keys, std::initializer_list<uint16_t> more) {
        keys.insert(keys.end(), more);
        return keys;
    }
    static int Files(const std::string& path) {
        // A missing directory counts as empty, so a count of 0 alone does not tell whether the
        // directory exists. Subdirectories count as entries too.
        if (!std::filesystem::exists(path)) return 0;
        int n = 0;
        for (auto& entry : std::filesystem::directory_iterator(path)) {
            (void)entry;
            n++;
        }
        return n;
    }
    // The saved file's pixels, top row first, and its header.
    static std::vector<uint8_t> SavedPixels(const std::string& bytes, BmpHeader& header) {
        BmpHeaderFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), header);
        // The size comes from the file's own header and the length of the bytes is not checked
        // here, so a caller asserts the file size before calling.
        uint32_t w = uint32_t(header.biWidth), h = uint32_t(header.biHeight);
        std::vector<uint8_t> pixels(size_t(w) * h);
        // BMP rows with a positive height are stored bottom row first: with h = 200, file row 0
        // goes to picture row 199. Pixels start at 1078 = 14 + 40 + 256 * 4, after both headers
        // and the palette. Rows need no padding because widths of 320 and 640 are multiples of
        // four.
        for (uint32_t k = 0; k < h; k++)
            std::memcpy(pixels.data() + size_t(h - 1 - k) * w, bytes.data() + 1078 + size_t(k) * w, w);
        return pixels;
    }
};

TEST_F(SaveDialogTest, NameBoxIsDrawnOverTheEditorScreen) {
    // 99 marks every pixel beforehand, so whatever the dialog leaves alone can be told from what
    // it draws.
    std::memset(OverlayLayer, 99, 64000);
    RunKeys({KeyEsc});
    // Esc was the key typed, yet the dialog leaves Enter in LastKey on this way out as well as
    // after a save.
    EXPECT_EQ(LastKey, KeyEnter);
    // Offsets are y * 320 + x. The box runs from (60, 7) to (261, 110) inclusive, and the 99s
    // checked below lie just outside those corners.
    EXPECT_EQ(OverlayLayer[7 * 320 + 60], 53);
    EXPECT_EQ(OverlayLayer[110 * 320 + 261], 53);
    EXPECT_EQ(OverlayLayer[10 * 320 + 63], 54);
    EXPECT_EQ(OverlayLayer[55 * 320 + 80], 33);
    EXPECT_EQ(OverlayLayer[57 * 320 + 83], 22);
    EXPECT_EQ(OverlayLayer[85 * 320 + 115], 33);
    EXPECT_EQ(OverlayLayer[87 * 320 + 118], 54);
    EXPECT_EQ(OverlayLayer[6 * 320 + 60], 99);   // the editor's screen around it stays
    EXPECT_EQ(OverlayLayer[111 * 320 + 262], 99);
    EXPECT_TRUE(OverlayShowsText(64, 12, 31, 55, "         Zapisz         "));
    EXPECT_TRUE(OverlayShowsText(199, 60, 31, 54, ".BMP"));
    EXPECT_TRUE(OverlayShowsText(137, 89, 31, 54, "ENTER"));
    EXPECT_FALSE(std::filesystem::exists("pho"));
}

TEST_F(SaveDialogTest, MarkerBlinksEveryFourPassesAndKeepsItsState) {
    std::vector<uint8_t> colours;
    for (int pass = 0; pass < 10; pass++) {
        // The layer is cleared before each pass, so a marker left by the previous pass cannot be
        // taken for this one. A pass that draws neither colour is recorded as 0.
        std::memset(CursorLayer, 0, 64000);
        BlinkMarker(83, 60, 4);
        colours.push_back(CursorShowsText(83, 60, 45, "_") ? 45 : CursorShowsText(83, 60, 40, "_") ? 40 : 0);
    }
    EXPECT_EQ(colours, (std::vector<uint8_t>{45, 45, 45, 45, 40, 40, 40, 40, 45, 45}));
    // Ten passes are two full runs of four plus two more: the phase has flipped twice and is back
    // at 0, with the counter at 2.
    EXPECT_EQ(MarkerCounter, 2);
    EXPECT_EQ(MarkerPhase, 0);
    // The dialog goes on from there: two passes in, one more keeps colour 45.
    RunKeys({KeyEsc});
    EXPECT_EQ(MarkerCounter, 0);
    EXPECT_EQ(MarkerPhase, 1);
}

TEST_F(SaveDialogTest, TenLettersSaveTheFirstEight) {
    std::filesystem::create_directory("pho");
    // Enter closes the name box and the 2 then picks 320x200 on the resolution screen, hence the
    // 64000 pixels. The letters i and j find the name full and are dropped.
    RunKeys(Then(Keys("abcdefghij"), {KeyEnter, KeyRes2}));
    EXPECT_EQ(LastKey, KeyEnter);
    EXPECT_EQ(Files("pho"), 1);
    EXPECT_EQ(dir.Read("pho/abcdefgh.bmp").size(), 1078u + 64000);
    EXPECT_TRUE(OverlayShowsText(64, 62, 31, 55, " 1. Rozdzielczosc 640x400 "));  // the screen saved from
}

TEST_F(SaveDialogTest, NameBoxShowsTheNameAsTyped) {
    // Cursor up is entered as two characters, a NUL and then H, whose code 0x48 is the key's scan
    // code. The expected string is built with an explicit length because a plain literal would end
    // at the NUL. The x typed after it is not shown.
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::string shown;
    } cases[] = {
        {"backspace on empty", {KeyBackspace}, ""},
        {"a, b, backspace", Then(Keys("ab"), {KeyBackspace}), "a"},
        {"cursor up then x", {KeyUp, KeyX}, std::string("\0H", 2)},
        {"nine letters", Keys("abcdefghi"), "abcdefgh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ScriptStep> steps;
        for (uint16_t key : c.keys) {
            ScriptStep step;
            step.keys = {key};
            steps.push_back(step);
        }
        std::string shown = c.shown;
        // The check travels with the Esc step, so it looks at the box after the name keys have
        // been handled and before Esc closes it.
        ScriptStep check;
        check.before = [shown] {
            EXPECT_TRUE(OverlayShowsText(92, 60, 31, 22, shown));
            // Nothing lettered after the name.
            int x = 92 + 8 * int(shown.size());
            // Letters are 8 pixels wide and start at column 92. For the name "a" the columns 101
            // to 188 must hold the field's background 22 in all eight rows.
            for (int r = 0; r < 8; r++)
                for (int col = x + 1; col <= 188; col++) EXPECT_EQ(OverlayLayer[(60 + r) * 320 + col], 22);
        };
        check.keys = {KeyEsc};
        steps.push_back(check);
        steps.resize(steps.size() + 2);
        ScriptLoad(steps);
        SaveDialog();
        EXPECT_FALSE(std::filesystem::exists("pho"));
    }
}

TEST_F(SaveDialogTest, BackspaceAndCursorKeysShapeTheSavedName) {
    std::filesystem::create_directory("pho");
    // The first backspace meets an empty name and must do no harm; the second removes b, which
    // leaves "a".
    RunKeys(Then({KeyBackspace}, {LetterKeys[0], LetterKeys[1], KeyBackspace, KeyEnter, KeyRes2}));
    EXPECT_TRUE(std::filesystem::exists("pho/a.bmp"));
    EXPECT_EQ(Files("pho"), 1);
}

TEST_F(SaveDialogTest, EachResolutionSavesItsTopLeftPart) {
    struct Case {
        uint16_t key;
        uint32_t w, h;
    } cases[] = {{KeyRes1, 640, 400}, {KeyRes2, 320, 200}, {KeyRes3, 320, 400}, {KeyRes4, 640, 200}};
    // All four cases write the same res.bmp. The second is smaller than the first (65078 bytes
    // after 257078), so the size check also catches a tail left from the earlier save.
    std::filesystem::create_directory("pho");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The view starts scrolled and zoomed so that the checks mean something: a successful save
        // resets both, and the saved part starts at the picture's corner, not at the view's.
        ViewOrigin = {176, 96};
        ZoomMode = 1;
        // SaveBmp is given the name directly and begins at the resolution screen, so the script
        // needs no Enter.
        ScriptLoad({KeyStep(c.key), {}, {}});
        SaveBmp("res");
        EXPECT_EQ(ZoomMode, 0);
        EXPECT_EQ(ViewOrigin.x, 0);
        EXPECT_EQ(ViewOrigin.y, 0);
        std::string bytes = dir.Read("pho/res.bmp");
        ASSERT_EQ(bytes.size(), 1078u + c.w * c.h);
        BmpHeader header;
        std::vector<uint8_t> pixels = SavedPixels(bytes, header);
        EXPECT_EQ(header.bfSize, 1078u + c.w * c.h);
        EXPECT_EQ(header.biSizeImage, c.w * c.h);
        EXPECT_EQ(header.biWidth, int32_t(c.w));
        EXPECT_EQ(header.biHeight, int32_t(c.h));
        // The flag ends both loops at the first wrong pixel, which gives one failure instead of up
        // to 256000.
        bool same = true;
        for (uint32_t y = 0; y < c.h && same; y++)
            for (uint32_t x = 0; x < c.w && same; x++) same = pixels[y * c.w + x] == PicturePattern(x, y);
        EXPECT_TRUE(same);
    }
}

TEST_F(SaveDialogTest, SavedPaletteIsTheColourTableTimesFour) {
    std::filesystem::create_directory("pho");
    Video.dac[77][0] = 63;
    Video.dac[77][1] = 32;
    Video.dac[77][2] = 1;
    for (int i = 0; i < 256; i++) WorkingPalette[i] = {1, 2, 3, 0};  // not what is saved
    ScriptLoad({KeyStep(KeyRes2), {}, {}});
    SaveBmp("pal");
    std::string bytes = dir.Read("pho/pal.bmp");
    ASSERT_EQ(bytes.size(), 1078u + 64000);
    for (int i = 0; i < 256; i++) {
        // The palette starts at byte 54 with four bytes per entry in the order blue, green, red,
        // reserved. The red of entry 77 is therefore at 54 + 308 + 2 = 364. The cast is needed
        // because char may be signed and 252 would then read as negative.
        ASSERT_EQ(uint8_t(bytes[54 + 4 * i + 2]), Video.dac[i][0] * 4) << i;
        ASSERT_EQ(uint8_t(bytes[54 + 4 * i + 1]), Video.dac[i][1] * 4) << i;
        ASSERT_EQ(uint8_t(bytes[54 + 4 * i + 0]), Video.dac[i][2] * 4) << i;
        ASSERT_EQ(bytes[54 + 4 * i + 3], 0) << i;
    }
    EXPECT_EQ(uint8_t(bytes[54 + 4 * 77 + 2]), 252);
    EXPECT_EQ(uint8_t(bytes[54 + 4 * 77 + 0]), 4);
}

TEST_F(SaveDialogTest, LoadedFullChannelComesBackAs252) {
    BmpFile file{.palette = RampPalette()};
    // This is the green byte of entry 3. Loading reduces 255 to the 6-bit value 63, and saving
    // multiplies that by four, so the result is 252.
    file.palette[4 * 3 + 1] = char(255);
    dir.Write("pho/in.bmp", BmpFileBytes(file));
    LoadBmp("pho\\in.bmp");
    ScriptLoad({KeyStep(KeyRes2), {}, {}});
    SaveBmp("out");
    std::string bytes = dir.Read("pho/out.bmp");
    ASSERT_GT(bytes.size(), 1078u);
    EXPECT_EQ(uint8_t(bytes[54 + 4 * 3 + 1]), 252);
    EXPECT_EQ(uint8_t(bytes[54 + 4 * 3 + 0]), 0);  // 3 -> 0 -> 0
}

TEST_F(SaveDialogTest, ReservedBytesOfALoadedFileAreSavedAsZero) {
    BmpFile file;
    file.palette = RampPalette();
    // Setting the lowest bit makes every reserved byte nonzero, so a zero in the saved file cannot
    // have been carried over from the loaded one.
    for (int i = 0; i < 256; i++) file.palette[4 * i + 3] = char(i | 1);
    dir.Write("pho/in.bmp", BmpFileBytes(file));
    LoadBmp("pho\\in.bmp");
    ScriptLoad({KeyStep(KeyRes2), {}, {}});
    SaveBmp("out");
    std::string bytes = dir.Read("pho/out.bmp");
    ASSERT_GT(bytes.size(), 1078u);
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(bytes[54 + 4 * i + 3], 0) << i;
        // Masking with 0xFC equals dividing by four and multiplying back. The cast applies first:
        // for i = 60 the product 300 wraps to 44, which stays 44, while for i = 3 the 15 becomes
        // 12.
        ASSERT_EQ(uint8_t(bytes[54 + 4 * i + 2]), uint8_t(i * 5) & 0xFC) << i;
    }
}

TEST_F(SaveDialogTest, ResolutionScreenWaitsForADigitOrEsc) {
    std::filesystem::create_directory("pho");
    ViewOrigin = {16, 16};
    // None of x, Enter and 5 (0x0635, the digit just past the last choice) may pick a size; Esc
    // then leaves.
    ScriptLoad({KeyStep(KeyX), KeyStep(KeyEnter),
                KeyStep(0x0635), KeyStep(KeyEsc), {}, {}});
    SaveBmp("never");
    EXPECT_EQ(Files("pho"), 0);
    // Only a completed save moves the view to the origin, so leaving this way must keep it.
    EXPECT_EQ(ViewOrigin.x, 16);
    EXPECT_EQ(ViewOrigin.y, 16);
    EXPECT_EQ(OverlayLayer[0], 54);
    EXPECT_EQ(OverlayLayer[199 * 320 + 319], 54);
    const struct {
        int x, y;
        uint8_t colour, background;
        const char* text;
    } lines[] = {
        {64, 12, 30, 54, "Obslugiwane rozdzielczosci"},
        {64, 62, 31, 55, " 1. Rozdzielczosc 640x400 "},
        {64, 72, 31, 55, " 2. Rozdzielczosc 320x200 "},
        {64, 82, 31, 55, " 3. Rozdzielczosc 320x400 "},
        {64, 92, 31, 55, " 4. Rozdzielczosc 640x200 "},
        {8, 130, 31, 54, "Aby wyjsc bez zapisywania nacisnij"},
        {8, 140, 31, 54, "dowolny klawisz rozny on 1,2,3,4 !!!!!"},
        {5, 160, 4, 54, "                 UWAGA!!"},
        {5, 170, 4, 54, "Istniejacy plik zostanie nadpisany !!!"},
    };
    for (const auto& line : lines) EXPECT_TRUE(OverlayShowsText(line.x, line.y, line.colour, line.background, line.text)) << line.text;
    EXPECT_EQ(CursorLayer[0], 0);
}

TEST_F(SaveDialogTest, EscInTheNameBoxSavesNothing) {
    std::filesystem::create_directory("pho");
    ViewOrigin = {16, 32};
    RunKeys(Then(Keys("ab"), {KeyEsc}));
    EXPECT_EQ(LastKey, KeyEnter);
    EXPECT_EQ(Files("pho"), 0);
    EXPECT_TRUE(ScriptSavedPictures().empty());
    EXPECT_EQ(ViewOrigin.x, 16);
}

TEST_F(SaveDialogTest, AnExistingFileIsReplacedWhole) {
    std::filesystem::create_directory("pho");
    // The old file is far longer than the 65078 bytes of the new one, so writing over its start
    // without cutting it off would show in the size.
    dir.Write("pho/old.bmp", std::string(500000, 'q'));
    ScriptLoad({KeyStep(KeyRes2), {}, {}});
    SaveBmp("old");
    EXPECT_EQ(dir.Read("pho/old.bmp").size(), 1078u + 64000);
    EXPECT_EQ(Files("pho"), 1);
    // The host is handed the saved file once (the page offers it as a download).
    EXPECT_EQ(ScriptSavedPictures(), std::vector<std::string>{"pho/old.bmp"});
}

// The save that cannot be made shows its page and changes nothing.
static void ExpectUnwritablePage() {
    // The overlay still holds the page after the dialog has returned, which lets callers check it
    // afterwards.
    EXPECT_EQ(OverlayLayer[0], 54);
    EXPECT_TRUE(OverlayShowsText(20, 100, 32, 54, "Error: Nie mozna zapisac pliku !!!"));
    EXPECT_TRUE(OverlayShowsText(10, 180, 29, 54, "ESC = Aby wyjsc"));
    // The key that was scripted for the page must have been taken, or it would be left over for
    // whatever reads keys next.
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(SaveDialogTest, RefusedNamesTouchNoFile) {
    std::filesystem::create_directory("pho");
    // Refused are the empty name, names over eight characters, control characters, spaces, dots,
    // path separators and the other characters listed here that DOS file names do not allow. The
    // nine digits are one character over the limit.
    const std::string refused[] = {"",   " ",  "a b", "a*",  "a?",    "a.b", "..",  "a/b", "a\\b", "a:",
                                   "a\"", "a+", "a,",  "a;",  "a<",    "a=",  "a>",  "a[",  "a]",   "a|",
                                   "\x01", std::string("\0H", 2), "a\x1b", "a\x7f", "123456789"};
    for (const std::string& name : refused) {
        SCOPED_TRACE("name of " + std::to_string(name.size()) + " characters: " + name);
        EXPECT_FALSE(SaveNameAccepted(name));
        // Nonzero values make a reset visible: a refused name must leave both the view and the
        // zoom alone.
        ViewOrigin = {48, 64};
        ZoomMode = 1;
        ScriptLoad({KeyStep(KeyRes2), {}, {}});
        SaveBmp(name);
        ExpectUnwritablePage();
        EXPECT_EQ(ViewOrigin.x, 48);
        EXPECT_EQ(ViewOrigin.y, 64);
        EXPECT_EQ(ZoomMode, 1);
        EXPECT_EQ(Files("pho"), 0);
        // The one entry is pho itself, so names such as ".." or "a/b" have not put a file beside
        // it.
        EXPECT_EQ(Files("."), 1);
        EXPECT_TRUE(ScriptSavedPictures().empty());
    }
    // Bytes above 0x7F are accepted, as is a name of exactly eight characters such as "x~!@#$%^".
    for (const std::string name : {"a", "ABC_1-2", "x~!@#$%^", "(pic)", "\xe9t\xe9"}) EXPECT_TRUE(SaveNameAccepted(name)) << name;
}

// The page is all there is on the screen while it waits: neither the name
// box's blinking marker nor the mouse cursor of the pass that took Enter.
TEST_F(SaveDialogTest, EmptyNameThroughTheDialogShowsTheMessage) {
    std::filesystem::create_directory("pho");
    // Enter is pressed on an empty name, the keyless second step looks at the page while it waits,
    // and x is the key for the page.
    std::vector<ScriptStep> steps = {KeyStep(KeyEnter), {}, KeyStep(KeyX), {}, {}};
    steps[1].before = [] {
        EXPECT_EQ(std::memcmp(Video.frame, OverlayLayer, ScreenBytes), 0) << "the frame shows more than the page";
        EXPECT_EQ(Video.frame[60 * 320 + 84], 54) << "the marker's place";
    };
    ScriptLoad(steps);
    SaveDialog();
    EXPECT_EQ(LastKey, KeyEnter);
    ExpectUnwritablePage();
    EXPECT_EQ(Files("pho"), 0);
}

TEST_F(SaveDialogTest, SaveIntoAMissingOrUnwritablePlaceKeepsEverything) {
    struct Case {
        const char* what;
        void (*prepare)(ScratchDir&);
        bool skipAsPrivileged;
    } cases[] = {
        {"missing pho", [](ScratchDir&) {}, false},
        {"pho is a file", [](ScratchDir& d) { d.Write("pho", "plain"); }, false},
        {"read-only existing file",
         [](ScratchDir& d) {
             d.Write("pho/pic.bmp", "the old picture");
             // Only the file is read-only here while its directory stays writable. The save must
             // still be refused, and that is expected of a privileged user too, since the case is
             // not marked for skipping.
             chmod("pho/pic.bmp", 0444);
         },
         false},
        {"a directory of that name", [](ScratchDir&) { std::filesystem::create_directories("pho/pic.bmp"); }, false},
        {"read-only pho",
         [](ScratchDir& d) {
             d.Write("pho/pic.bmp", "the old picture");
             chmod("pho", 0555);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without pho. This relies on the permissions being put back at the end
        // of the previous case, because entries cannot be removed from a read-only directory.
        std::filesystem::remove_all("pho");
        c.prepare(dir);
        // Root, for one, passes this check despite mode 0555, and the save would then succeed. The
        // mode is restored before skipping so that later cleanup works.
        if (c.skipAsPrivileged && access("pho", W_OK) == 0) {
            chmod("pho", 0755);
            continue;  // this user writes into read-only directories anyway
        }
        std::string before = std::filesystem::is_regular_file("pho/pic.bmp") ? dir.Read("pho/pic.bmp") : "";
        uint8_t dac[256][3];
        std::memcpy(dac, Video.dac, sizeof dac);
        ViewOrigin = {80, 40};
        // The 1 answers the resolution screen and the x is there for the error page.
        ScriptLoad({KeyStep(KeyRes1), {}, KeyStep(KeyX), {}, {}});
        SaveBmp("pic");
        ExpectUnwritablePage();
        EXPECT_EQ(ViewOrigin.x, 80);
        EXPECT_EQ(ViewOrigin.y, 40);
        EXPECT_TRUE(PictureHoldsPattern(0));
        EXPECT_EQ(std::memcmp(dac, Video.dac, sizeof dac), 0);
        EXPECT_TRUE(ScriptSavedPictures().empty()) << "no save to hand over";
        if (std::filesystem::is_regular_file("pho/pic.bmp")) {
            EXPECT_EQ(dir.Read("pho/pic.bmp"), before);
        }
        if (std::filesystem::is_directory("pho")) {
            chmod("pho", 0755);
            // Finding the prefix at position 0 means the name starts with it, so no working file
            // named .bmpsave... may remain after a failed save.
            for (auto& entry : std::filesystem::directory_iterator("pho"))
                EXPECT_EQ(entry.path().filename().string().rfind(".bmpsave", 0), std::string::npos);
        }
    }
}

TEST_F(SaveDialogTest, TheArgumentDirectoryReceivesTheFile) {
    std::filesystem::create_directories("base/pho");
    // The argument goes in front of pho and ends in a DOS backslash, yet the file must land in
    // base/pho and be reported with forward slashes. Choice 4 is 640x200, hence 128000 pixels.
    PictureArgument = "base\\";
    ScriptLoad({KeyStep(KeyRes4), {}, {}});
    SaveBmp("there");
    EXPECT_EQ(dir.Read("base/pho/there.bmp").size(), 1078u + 128000);
    EXPECT_EQ(ScriptSavedPictures(), std::vector<std::string>{"base/pho/there.bmp"});
}
