// bmpinfo: the header listing and the raw copy of the pixel bytes.
#include <cstring>

#include "tests/support/fixture.h"
#include "tests/tools_run.h"
#include "tools/bmpinfo/bmpinfo.h"

namespace {

using BmpInfoTest = ProgramTest;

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

std::string Listing(const std::vector<std::string>& values) {
    std::string text = "Naglowek BMP pliku \"Test.bmp\" :\n\n";
    for (size_t i = 0; i < 16; i++) text += Labels[i] + values[i] + "\n";
    return text + "\nNacisnij jakis klawisz, aby zobaczyc obrazek...\n";
}

void ExpectDacHolds(const std::string& palette) {
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(Video.dac[i][0], ByteAt(palette, i * 4 + 2) >> 2) << "red of " << i;
        EXPECT_EQ(Video.dac[i][1], ByteAt(palette, i * 4 + 1) >> 2) << "green of " << i;
        EXPECT_EQ(Video.dac[i][2], ByteAt(palette, i * 4 + 0) >> 2) << "blue of " << i;
    }
}

TEST_F(BmpInfoTest, ListsAPaintPictureAndCopiesItsBytesUpsideDown) {
    std::string file = MakeBmp({.width = 320, .height = 200});
    dir.Write("Test.bmp", file);
    ToolRun run = RunTool(RunBmpInfo, "");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, Listing({"19778", "65078", "0", "0", "1078", "40", "320", "200", "1", "8",
                                "0", "64000", "3937", "3937", "0", "0"}));
    EXPECT_EQ(std::memcmp(Video.frame, file.data() + 1078, 64000), 0);
    // The file's first row is the picture's bottom row: it lands on row 0.
    EXPECT_EQ(Video.frame[0], TestPixel(0, 199));
    EXPECT_EQ(Video.frame[199 * 320 + 5], TestPixel(5, 0));
    ExpectDacHolds(TestPalette());
    EXPECT_EQ(Video.mode, ModeText);
}

TEST_F(BmpInfoTest, CopiesTheLow16BitsOfTheImageSizeInBytes) {
    struct Case {
        int32_t width, height;
        int64_t sizeImage;   // -1: the rows' length
        size_t copied;
    };
    const Case cases[] = {
        // width height sizeImage copied
        {640, 400, -1, 640 * 400 % 65536},
        {320, 200, 0, 0},
        {320, 204, 65000, 64000},   // more than the screen holds: the screen's part
        {30, 10, -1, 320},          // padded rows copied raw, sheared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ResetPc();
        std::memset(Video.frame, 0x55, sizeof Video.frame);
        std::string file = MakeBmp({.width = c.width, .height = c.height, .sizeImage = c.sizeImage});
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
    std::string file = MakeBmp({.type = 0xFFFF, .reserved1 = 7, .reserved2 = 65535,
                                .width = -3, .height = 2, .planes = 2, .bitCount = 24,
                                .compression = 0xFFFFFFFF, .sizeImage = 4, .xPels = -1,
                                .yPels = 0, .clrUsed = 0x80000000u, .clrImportant = 16}) +
                       "\x01\x02\x03\x04";
    dir.Write("Test.bmp", file);
    ToolRun run = RunTool(RunBmpInfo, "");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, Listing({"65535", "1078", "7", "65535", "1078", "40", "-3", "2", "2", "24",
                                "-1", "4", "-1", "0", "-2147483648", "16"}));
    EXPECT_EQ(std::memcmp(Video.frame, file.data() + 1078, 4), 0);
}

TEST_F(BmpInfoTest, ShortOrMissingFilesStopWithTheRunTimeError) {
    struct Case {
        const char* what;
        size_t length;   // bytes kept of a 320 x 200 file; 0: no file
        int code;
        uint16_t mode;   // display mode when it stops
    };
    const Case cases[] = {
        // what              length       code mode
        {"no file", 0, 2, ModeText},
        {"half a header", 30, 100, ModeText},
        {"half a palette", 600, 100, Mode13h},
        {"short rows", 1078 + 63999, 100, Mode13h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPc();
        std::remove("Test.bmp");
        if (c.length) dir.Write("Test.bmp", MakeBmp({.width = 320, .height = 200}).substr(0, c.length));
        ToolRun run = RunTool(RunBmpInfo, "");
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(Video.mode, c.mode);
    }
}

TEST_F(BmpInfoTest, FindsTheFileWithoutRegardToCase) {
    dir.Write("TEST.BMP", MakeBmp({.width = 4, .height = 1}));
    ToolRun run = RunTool(RunBmpInfo, "");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(Video.frame[3], TestPixel(3, 0));
}

}  // namespace
