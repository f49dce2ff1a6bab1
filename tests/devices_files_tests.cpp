// DOS names on Linux, files opened for reading only, and the run-time error
// stop with its numbers.
#include "devices/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "devices/script.h"
#include "tests/support/fixture.h"

class FilesTest : public ProgramTest {};

TEST_F(FilesTest, NamesMatchWithoutRegardToCaseAndDrivesAreTheWorkingDirectory) {
    dir.Write("DAT/MENU.DAT", "m");
    dir.Write("Test.bmp", "t");
    dir.Write("Pho/Sub/Pic.BMP", "p");
    const struct {
        std::string dos;
        std::string path;
    } cases[] = {
        {"dat\\menu.dat", "DAT/MENU.DAT"},
        {"DAT\\MENU.DAT", "DAT/MENU.DAT"},
        {"c:\\test.bmp", "Test.bmp"},
        {"C:TEST.BMP", "Test.bmp"},
        {"\\test.bmp", "Test.bmp"},
        {"pho\\sub\\pic.bmp", "Pho/Sub/Pic.BMP"},
        {"pho\\sub\\new.bmp", "Pho/Sub/new.bmp"},
        {"pho\\other\\new.bmp", "Pho/other/new.bmp"},
        {"missing.dat", "missing.dat"},
        {"", ""},
        {dir.path() + "/PHO\\SUB\\PIC.bmp", dir.path() + "/Pho/Sub/Pic.BMP"},
    };
    for (const auto& c : cases) EXPECT_EQ(DosPath(c.dos), c.path) << c.dos;
}

TEST_F(FilesTest, AnExactNameWinsOverAnotherCase) {
    dir.Write("a.dat", "lower");
    dir.Write("A.DAT", "upper");
    EXPECT_EQ(DosPath("A.DAT"), "A.DAT");
    EXPECT_EQ(DosPath("a.dat"), "a.dat");
}

TEST_F(FilesTest, NewFilesAreCreatedAsWrittenInMatchedFolders) {
    dir.Write("Pho/keep", "");
    FILE* file = DosCreate("pho\\New.bmp");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/Pho/New.bmp"));
}

TEST_F(FilesTest, NewFilesNeverGoIntoTheInstalledArt) {
    // With no dat/ here, names under dat\ are read from the installed art,
    // but a file that is created lands where its name says.
    std::string art = ProgramDirectory() + "dat";
    bool made = std::filesystem::create_directory(art);
    EXPECT_EQ(DosPath("dat\\x.bmp"), art + "/x.bmp");
    EXPECT_EQ(DosCreatePath("dat\\x.bmp"), "dat/x.bmp");
    EXPECT_EQ(CreateErrorCode("dat\\x.bmp", ENOENT), 3);
    EXPECT_EQ(CreateErrorCode("x.bmp", ENOENT), 2);
    std::error_code ignored;
    if (made) std::filesystem::remove(art, ignored);
}

TEST_F(FilesTest, ReadOnlyFilesOpenAndDirectoriesDoNot) {
    dir.Write("ro.bmp", "BM");
    chmod((dir.path() + "/ro.bmp").c_str(), 0444);
    FILE* file = DosOpenRead("RO.BMP");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::filesystem::create_directory(dir.path() + "/folder");
    errno = 0;
    EXPECT_EQ(DosOpenRead("folder"), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

TEST_F(FilesTest, ProgramDirectoryIsTheTestBinarysFolder) {
    std::string directory = ProgramDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(directory + "devices_files_tests"));
}

TEST_F(FilesTest, ErrnoValuesMapToRunTimeErrorNumbers) {
    const struct {
        int errnoValue;
        bool writing;
        int code;
    } cases[] = {
        {ENOENT, false, 2}, {ENOTDIR, false, 3}, {EMFILE, false, 4}, {ENFILE, true, 4},
        {EACCES, true, 5},  {EISDIR, false, 5},  {EROFS, true, 5},   {EIO, false, 100},
        {EIO, true, 101},   {ENOSPC, true, 101}, {EBADF, false, 103}, {ENOMEM, false, 203},
    };
    for (const auto& c : cases) EXPECT_EQ(RunErrorCode(c.errnoValue, c.writing), c.code) << c.errnoValue;
}


TEST_F(FilesTest, FailedOperationsStopWithTheirNumberAndLine) {
    dir.Write("short.dat", "ab");
    std::filesystem::create_directory(dir.path() + "/folder");
    const struct {
        const char* what;
        std::function<void()> body;
        int code;
        const char* line;
    } cases[] = {
        {"missing file", [] { OpenReadOrStop("nothere.dat"); }, 2, "Runtime error 2: File not found\n"},
        {"missing folder", [] { OpenReadOrStop("nodir\\x.dat"); }, 3, "Runtime error 3: Path not found\n"},
        {"create in missing folder", [] { CreateOrStop("nodir\\x.bmp"); }, 3, "Runtime error 3: Path not found\n"},
        {"directory", [] { OpenReadOrStop("folder"); }, 5, "Runtime error 5: File access denied\n"},
        {"past the end",
         [] {
             char buffer[4];
             ReadOrStop(OpenReadOrStop("SHORT.DAT"), buffer, 4);
         },
         100, "Runtime error 100: Disk read error\n"},
        {"heap", [] { RunError(203); }, 203, "Runtime error 203: Heap overflow error\n"},
    };
    for (const auto& c : cases) {
        auto [code, text] = StopOf(c.body);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(text, c.line) << c.what;
    }
}
