// bmpinfo: the header listing and the raw copy of the pixel bytes.
#include <cstring>
#include <optional>

#include "tests/support/fixture.h"
#include "tests/support/tool_run.h"
#include "tools/bmpinfo/bmpinfo.h"

namespace {

using BmpInfoTest = ProgramTest;

// Builds BMP files with chosen header fields, runs the program on them in-process and checks its
// exit code, its text and what it left in video memory. The usual path is dir.Write to store the
// bytes, RunTool to run the program without answers, then comparisons of run.out with Listing and
// of Video.frame with the file's own bytes. Those bytes start at 1078: 54 of header, then 256
// palette entries of 4 bytes. The labels pair with the header fields by position, so their order
// must stay that of the fields in the file.
const char* const Labels[16] = {
    "Sygnatura pliku BMP: 4D42h (\"BM\") : ",
    "Dlugosc calego pliku : ",
    "Powinno byc 0 : ",
    "Powinno byc 0 : ",
    "Pozycja rysunku w pliku ( Dlugsc naglowka + Dlugsc palety) : ",
    "Dlugosc stad do konca naglowka 40, czasem mniej : ",
    "Szerokosc obrazka : ",
    "Wysokosc obrazka : ",
    "Musi byc 1 : ",
    "Liczba bitow na piksel (1, 4, 8, 24) : ",
    "Algorytm kompresji 0 = zaden, 1,2 = RLE : ",
    "Wielkosc rysunku : ",
    "Rozdzielczosc pozioma : ",
    "Rozdzielczosc pionowa : ",
    "Liczba kolorow w palecie : ",
    "Powinno byc 0 : ",
};

// Pairs values[i] with Labels[i], so a caller must pass 16 strings in header order; the index is
// not checked. The file name in the text is fixed, which ties it to runs on Test.bmp.
std::string Listing(const std::vector<std::string>& values) {
    std::string text = "Naglowek BMP pliku \"Test.bmp\" :\n\n";
    for (size_t i = 0; i < 16; i++) text += Labels[i] + values[i] + "\n";
    return text + "\nNacisnij jakis klawisz, aby zobaczyc obrazek...\n";
}

TEST_F(BmpInfoTest, ListsAPaintPictureAndCopiesItsBytesUpsideDown) {
    std::string file = BmpFileBytes({.width = 320, .height = 200});
    dir.Write("Test.bmp", file);
    ToolRun run = RunTool(RunBmpInfo, "");
    EXPECT_EQ(run.code, 0);
    // 19778 is 4D42h in decimal, and 65078 is 1078 + 320 * 200.
    EXPECT_EQ(run.out, Listing({"19778", "65078", "0", "0", "1078", "40", "320", "200", "1", "8",
                                "0", "64000", "3937", "3937", "0", "0"}));
    EXPECT_EQ(std::memcmp(Video.frame, file.data() + 1078, 64000), 0);
    // The file's first row is the picture's bottom row: it lands on row 0.
    EXPECT_EQ(Video.frame[0], FilePattern(0, 199));
    EXPECT_EQ(Video.frame[199 * 320 + 5], FilePattern(5, 0));
    ExpectDacHolds(TestPalette());
    EXPECT_EQ(Video.mode, ModeText);
}

TEST_F(BmpInfoTest, CopiesTheLow16BitsOfTheImageSizeInBytes) {
    struct Case {
        int32_t width, height;
        std::optional<uint32_t> sizeImage;   // none: the rows' length
        size_t copied;
    };
    // The count is the image size modulo 65536: 640 x 400 gives 256000, less 3 * 65536 leaves
    // 59392. A 30-pixel row takes 32 bytes in the file, so ten rows make 320 bytes and fill just
    // the first screen row, one after the other.
    const Case cases[] = {
        // width height sizeImage copied
        {640, 400, {}, 640 * 400 % 65536},
        {320, 200, 0, 0},
        {320, 204, 65000, 64000},   // more than the screen holds: the screen's part
        {30, 10, {}, 320},          // padded rows copied raw, sheared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SizeName(c.width, c.height));
        ResetPc();
        // Leftover bytes make the zero check below meaningful: the run itself has to clear what it
        // does not copy.
        std::memset(Video.frame, 0x55, sizeof Video.frame);
        std::string file = BmpFileBytes({.width = c.width, .height = c.height, .sizeImage = c.sizeImage});
        dir.Write("Test.bmp", file);
        ToolRun run = RunTool(RunBmpInfo, "");
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(std::memcmp(Video.frame, file.data() + 1078, c.copied), 0);
        for (size_t i = c.copied; i < size_t(ScreenBytes); i++)
            ASSERT_EQ(Video.frame[i], 0) << "byte " << i << " of the screen";
        ExpectDacHolds(TestPalette());
    }
}

TEST_F(BmpInfoTest, ListsAnyHeaderUnsigned16AndSigned32) {
    // The header's file length leaves out the four bytes of rows.
    std::string file = BmpFileBytes({.type = 0xFFFF, .fileSize = 1078, .reserved1 = 7, .reserved2 = 65535,
                                     .width = -3, .height = 2, .planes = 2, .bitCount = 24,
                                     .compression = 0xFFFFFFFF, .sizeImage = 4, .xPels = -1,
                                     .yPels = 0, .clrUsed = 0x80000000u, .clrImportant = 16,
                                     .rows = "\x01\x02\x03\x04"});
    dir.Write("Test.bmp", file);
    ToolRun run = RunTool(RunBmpInfo, "");
    EXPECT_EQ(run.code, 0);
    // The 16-bit fields print unsigned, so FFFFh is 65535; the 32-bit ones print signed, so
    // FFFFFFFFh is -1 and 80000000h is -2147483648. Two planes and 24 bits are listed without
    // being refused.
    EXPECT_EQ(run.out, Listing({"65535", "1078", "7", "65535", "1078", "40", "-3", "2", "2", "24",
                                "-1", "4", "-1", "0", "-2147483648", "16"}));
    EXPECT_EQ(std::memcmp(Video.frame, file.data() + 1078, 4), 0);
}

// The expected mode shows how far the run got. 30 bytes end inside the header, before the switch
// to graphics; 600 end inside the palette, which is read after the switch; the last case lacks one
// byte of the 64000.
TEST_F(BmpInfoTest, ShortOrMissingFilesStopWithTheRunTimeError) {
    // Bytes kept of a 320 x 200 file.
    const std::vector<ShortFileCase> cases = {
        // what              length       code mode
        {"no file", 0, 2, ModeText},
        {"half a header", 30, 100, ModeText},
        {"half a palette", 600, 100, Mode13h},
        {"short rows", 1078 + 63999, 100, Mode13h},
    };
    ExpectShortFilesStop(RunBmpInfo, "", "Test.bmp", BmpFileBytes({.width = 320, .height = 200}), cases);
}

TEST_F(BmpInfoTest, FindsTheFileWithoutRegardToCase) {
    dir.Write("TEST.BMP", BmpFileBytes({.width = 4, .height = 1}));
    ToolRun run = RunTool(RunBmpInfo, "");
    EXPECT_EQ(run.code, 0);
    // A width of 4 needs no padding, so the last pixel of the only row is byte 3 of the screen.
    EXPECT_EQ(Video.frame[3], FilePattern(3, 0));
}

}  // namespace
