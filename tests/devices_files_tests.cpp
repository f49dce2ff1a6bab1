// DOS names on Linux, files opened for reading only, and the run-time error
// stop with its numbers.
#include "devices/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <csignal>
#include <filesystem>

#include "devices/script.h"
#include "tests/support/fixture.h"

// Checks how DOS names are resolved, how files are opened, how failures become run-time error
// stops and how whole files are written. Relative names refer to the fixture's directory, so
// dir.Write and plain file calls see the same files. StopOf runs a body that ends in an error stop
// and hands back its exit code and message line. A WholeFile goes through BeginWholeFile,
// PutWholeFile and EndWholeFile in that order, and its target changes only at the end.
class FilesTest : public ProgramTest {};

TEST_F(FilesTest, NamesMatchWithoutRegardToCaseAndDrivesAreTheWorkingDirectory) {
    dir.Write("DAT/MENU.DAT", "m");
    dir.Write("Test.bmp", "t");
    dir.Write("Pho/Sub/Pic.BMP", "p");
    // Each part of a name is matched on its own, and from the first part that is not found the
    // rest stays as written: pho\other\new.bmp becomes Pho/other/new.bmp. A drive letter or a
    // leading backslash is dropped, but a leading slash keeps the path absolute.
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
    // Both names can exist side by side on a case-sensitive file system. Without the exact match
    // first, the answer would depend on the order in which the directory is listed.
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
    // True only when this call created the folder, so that a dat folder that was there before is
    // not removed at the end.
    bool made = std::filesystem::create_directory(art);
    EXPECT_EQ(DosPath("dat\\x.bmp"), art + "/x.bmp");
    EXPECT_EQ(DosCreatePath("dat\\x.bmp"), "dat/x.bmp");
    // Linux reports ENOENT for a missing folder as well as for a missing file. A name with a
    // folder in it therefore gives 3, path not found, and a bare name gives 2.
    EXPECT_EQ(CreateErrorCode("dat\\x.bmp", ENOENT), 3);
    EXPECT_EQ(CreateErrorCode("x.bmp", ENOENT), 2);
    std::error_code ignored;
    if (made) std::filesystem::remove(art, ignored);
}

TEST_F(FilesTest, ReadOnlyFilesOpenAndDirectoriesDoNot) {
    dir.Write("ro.bmp", "BM");
    // With mode 0444 an open that also asked for writing would fail for an ordinary user.
    chmod((dir.path() + "/ro.bmp").c_str(), 0444);
    FILE* file = DosOpenRead("RO.BMP");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::filesystem::create_directory(dir.path() + "/folder");
    // Opening a directory for reading succeeds on Linux, so EISDIR has to come from a check of the
    // file's type and not from the open itself.
    errno = 0;
    EXPECT_EQ(DosOpenRead("folder"), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

TEST_F(FilesTest, OnlyRegularFilesOpenForReadingAndNothingWaitsForAWriter) {
    HangGuard guard(60);   // a FIFO without a writer would hold the open for ever
    ASSERT_EQ(mkfifo("pipe.bmp", 0644), 0);
    // A link is judged by what it leads to: zero.dat reaches a device and is refused, link.bmp
    // reaches a regular file and opens.
    std::filesystem::create_symlink("/dev/zero", "zero.dat");
    dir.Write("plain.bmp", "BM");
    std::filesystem::create_symlink("plain.bmp", "link.bmp");
    // name          opens   errno when not
    const struct {
        const char* name;
        bool opens;
        int error;
    } cases[] = {
        {"pipe.bmp", false, EACCES},  {"PIPE.BMP", false, EACCES}, {"zero.dat", false, EACCES},
        {"/dev/null", false, EACCES}, {"plain.bmp", true, 0},      {"link.bmp", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        FILE* file = DosOpenRead(c.name);
        EXPECT_EQ(file != nullptr, c.opens);
        if (!file) {
            EXPECT_EQ(errno, c.error);
            continue;
        }
        // Reads on a file that opened wait as reads do.
        EXPECT_EQ(fcntl(fileno(file), F_GETFL) & O_NONBLOCK, 0);
        std::fclose(file);
    }
}

// The number of descriptors this process has open.
static int OpenDescriptorCount() {
    int count = 0;
    // The listing's own descriptor is counted too, so the result is one too high. That cancels out
    // as long as two results are compared with each other. The test on the first character skips
    // the entries . and .. of the directory.
    if (DIR* listing = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(listing)) count += entry->d_name[0] != '.';
        closedir(listing);
    }
    return count;
}

TEST_F(FilesTest, AStopClosesTheFilesTheProgramLeftOpen) {
    dir.Write("short.dat", "ab");
    int before = OpenDescriptorCount();
    for (int run = 0; run < 100; run++) {
        // One file is left open and one is closed beforehand, so the stop must close the first and
        // must not touch the second again.
        auto [code, line] = StopOf([] {
            FILE* kept = OpenReadOrStop("short.dat");
            FILE* closed = OpenReadOrStop("short.dat");
            CloseOrStop(closed);
            char buffer[4];
            // The file holds 2 bytes and 4 are asked for, so this read is what causes the stop
            // with code 100.
            ReadOrStop(kept, buffer, sizeof buffer);
        });
        ASSERT_EQ(code, 100) << line;
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(FilesTest, PrepareProgramPutsNullOnClosedStandardDescriptorsAndIgnoresTheSizeSignal) {
    struct stat null;
    ASSERT_EQ(stat("/dev/null", &null), 0);
    // descriptors closed before    (bit n: descriptor n)
    for (int closed : {1, 2, 4, 7, 5}) {
        // Mask 5 is bits 0 and 2: standard input and standard error are closed and standard output
        // stays on the pipe.
        SCOPED_TRACE("closed mask " + std::to_string(closed));
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // The work is done in a child because closing the standard descriptors here would cut off
        // the test program's own output.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The descriptors left open are a pipe's, which must stay as they are.
            for (int fd = 0; fd <= 2; fd++) {
                if (closed & (1 << fd))
                    close(fd);
                else
                    dup2(fd == 0 ? ends[0] : ends[1], fd);
            }
            // This needs both pipe ends to lie above 2, as they do when the test starts with its
            // three standard descriptors open. Otherwise these closes would undo the arrangement
            // just made.
            close(ends[0]);
            close(ends[1]);
            // Signal settings are inherited through fork, so they are put back to the default
            // first. Finding them ignored afterwards is then the work of PrepareProgram.
            std::signal(SIGXFSZ, SIG_DFL);
            std::signal(SIGPIPE, SIG_DFL);
            PrepareProgram();
            int wrong = 0;
            for (int fd = 0; fd <= 2; fd++) {
                struct stat info;
                if (fstat(fd, &info) != 0) {
                    wrong |= 1 << fd;
                    continue;
                }
                bool isNull = S_ISCHR(info.st_mode) && info.st_rdev == null.st_rdev;
                // A descriptor must be the null device exactly when it was closed before. A pipe
                // end replaced by it is as wrong as a closed one left without it.
                if (isNull != bool(closed & (1 << fd))) wrong |= 1 << fd;
                int access = fcntl(fd, F_GETFL) & O_ACCMODE;
                if (isNull && access != (fd == 0 ? O_RDONLY : O_WRONLY)) wrong |= 8 << fd;
            }
            // A file opened now lands above the standard three.
            int next = open("/dev/null", O_RDONLY);
            if (next <= 2) wrong |= 64;
            struct sigaction action;
            sigaction(SIGXFSZ, nullptr, &action);
            if (action.sa_handler != SIG_IGN) wrong |= 128;
            sigaction(SIGPIPE, nullptr, &action);
            if (action.sa_handler != SIG_IGN) wrong |= 128;
            // _exit skips the exit handlers and the output buffers copied from the parent, which
            // would otherwise be written twice. An exit status carries 8 bits, so 128 is the last
            // flag that fits.
            _exit(wrong);
        }
        close(ends[0]);
        close(ends[1]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1-4 a descriptor wrong, 8-32 its access mode, "
                                             "64 a new file on 0-2, 128 SIGXFSZ or SIGPIPE not ignored";
    }
}

// Names in one-line messages: as they are, unless a control byte would
// break the line; then quoted so that a shell reads the name back.
TEST_F(FilesTest, NamesWithControlBytesAreQuotedAsAShellReadsThem) {
    // name                      shown
    const struct {
        // A space or an apostrophe alone does not cause quoting. Once a control byte does,
        // ordinary runs go into '...' and control bytes into $'...', while an apostrophe is
        // written \' between quotes: it's with a newline becomes 'it', \', 's' and $'\n'. The
        // bytes of UTF-8 letters do not count as control bytes.
        std::string name, shown;
    } cases[] = {
        {"pho/rescue01.bmp", "pho/rescue01.bmp"},
        {"with space's.bmp", "with space's.bmp"},
        {"zażółć.bmp", "zażółć.bmp"},
        {"bad\nname.dat", "'bad'$'\\n''name.dat'"},
        {"\ttab", "$'\\t''tab'"},
        {"cr\r", "'cr'$'\\r'"},
        {"esc\033[31m.dat", "'esc'$'\\033''[31m.dat'"},
        {"it's\n", "'it'\\''s'$'\\n'"},
        {"del\177", "'del'$'\\177'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(QuotedName(c.name), c.shown);
    }
}

TEST_F(FilesTest, TheNotedTemporaryFileIsRemovedOnceAndAForgottenOneStays) {
    dir.Write("a.tmp", "a");
    // One path is noted at a time, and removing the file also clears the note. A second removal
    // therefore cannot delete a file made later under the same name.
    NoteTempFile("a.tmp");
    RemoveNotedTempFile();
    EXPECT_FALSE(std::filesystem::exists("a.tmp"));
    dir.Write("a.tmp", "again");
    RemoveNotedTempFile();   // removed already: nothing is noted any more
    EXPECT_TRUE(std::filesystem::exists("a.tmp"));

    dir.Write("b.tmp", "b");
    NoteTempFile("b.tmp");
    ForgetTempFile();
    RemoveNotedTempFile();
    EXPECT_TRUE(std::filesystem::exists("b.tmp"));

    // A path too long for the buffer is not noted, and no earlier one stays noted.
    NoteTempFile("b.tmp");
    NoteTempFile(std::string(5000, 'x').c_str());
    RemoveNotedTempFile();
    EXPECT_TRUE(std::filesystem::exists("b.tmp"));
}

// The temporary files of a directory that no running program writes (left
// by a writer that was killed) are removed; one still being written, one
// too young to tell, other names and links are left alone.
TEST_F(FilesTest, LeftoverTemporaryFilesThatNoWriterHoldsAreRemoved) {
    std::filesystem::create_directory("pho");
    WholeFile held;
    dir.Write("pho/held.bmp", "old");
    ASSERT_EQ(BeginWholeFile(held, "pho/held.bmp", ".save."), 0);   // replaces: a named temporary file
    std::string heldTemp;
    // The part of the name after .save. is not known here, so the temporary file is found by
    // listing the folder.
    for (const std::string& name : EntriesOf("pho"))
        if (name.rfind(".save.", 0) == 0) heldTemp = "pho/" + name;
    ASSERT_NE(heldTemp, "");
    dir.Write("pho/.save.killed", "half");
    dir.Write("pho/.save.young", "half");
    dir.Write("pho/keep.bmp", "mine");
    dir.Write("elsewhere", "mine");
    ASSERT_EQ(symlink("../elsewhere", "pho/.save.link"), 0);
    // Sixty seconds back is old enough to count as left over. The held file and keep.bmp are aged
    // too, so the first survives only through its writer and the second only through its name.
    const struct timespec old[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    for (const std::string& path : {std::string("pho/.save.killed"), heldTemp, std::string("pho/keep.bmp")})
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    RemoveLeftoverTempFiles("pho", ".save.");
    std::vector<std::string> left = EntriesOf("pho");
    std::sort(left.begin(), left.end());
    // substr(4) cuts off "pho/", since the listing gives bare names.
    std::vector<std::string> expected = {heldTemp.substr(4), ".save.link", ".save.young", "held.bmp", "keep.bmp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    PutWholeFile(held, "new", 3);
    EXPECT_EQ(EndWholeFile(held), 0) << "the writer still puts its file in place";
    EXPECT_EQ(dir.Read("pho/held.bmp"), "new");
    EXPECT_EQ(dir.Read("elsewhere"), "mine");
}

TEST_F(FilesTest, AWholeFileAppearsOnlyWhenEveryByteIsWritten) {
    dir.Write("t.dat", "old contents");
    WholeFile out;
    ASSERT_EQ(BeginWholeFile(out, "t.dat", ".save."), 0);
    PutWholeFile(out, "new", 3);
    PutWholeFile(out, " contents", 9);
    // While it is written, the old file stays and the new bytes are beside it.
    EXPECT_EQ(dir.Read("t.dat"), "old contents");
    std::vector<std::string> during = EntriesOf(".");
    // The target exists, so the new bytes go to a named temporary file beside it, and the folder
    // holds two entries until the end.
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].rfind(".save.", 0), 0u) << during[0];
    EXPECT_EQ(EndWholeFile(out), 0);
    EXPECT_EQ(dir.Read("t.dat"), "new contents");
    EXPECT_EQ(EntriesOf("."), std::vector<std::string>{"t.dat"});
}

TEST_F(FilesTest, ANewNameIsWrittenUnnamedAndLinkedInWhenComplete) {
    // may replace  a file appears meanwhile  result  what the name holds
    const struct {
        bool mayReplace, appears;
        int result;
        const char* holds;
    } cases[] = {
        {true, false, 0, "new contents"},
        {false, false, 0, "new contents"},
        {true, true, 0, "new contents"},
        {false, true, EEXIST, "appeared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "may replace " << c.mayReplace << ", appears " << c.appears);
        // Each case must start without the name, as an existing target would be written through a
        // named temporary file instead.
        std::remove("n.dat");
        WholeFile out;
        ASSERT_EQ(BeginWholeFile(out, "n.dat", ".save.", c.mayReplace, 12), 0);
        EXPECT_TRUE(out.unnamed);
        PutWholeFile(out, "new contents", 12);
        // Nothing shows while it is written, not even a temporary name.
        EXPECT_EQ(EntriesOf("."), std::vector<std::string>{});
        if (c.appears) dir.Write("n.dat", "appeared");
        // Only the case that may not replace fails when a file turns up in the meantime: it
        // returns EEXIST and leaves that file's contents alone.
        EXPECT_EQ(EndWholeFile(out), c.result);
        EXPECT_EQ(dir.Read("n.dat"), c.holds);
        EXPECT_EQ(EntriesOf("."), std::vector<std::string>{"n.dat"});
    }
}

TEST_F(FilesTest, AFailedWholeFileLeavesTheTargetAndNoTemporaryFile) {
    dir.Write("t.dat", "old contents");
    // The file-size limit: the write fails part way.
    {
        // The limit lasts for this block only. Writing past it raises SIGXFSZ, which ends a
        // process by default, so EFBIG can be seen only while that signal is ignored.
        FileSizeLimit limit(1000);
        WholeFile out;
        ASSERT_EQ(BeginWholeFile(out, "t.dat", ".save."), 0);
        std::string big(5000, 'n');
        PutWholeFile(out, big.data(), big.size());
        // More bytes after the failure do not hide it: the end still reports EFBIG and leaves the
        // target as it was.
        PutWholeFile(out, "more", 4);
        EXPECT_EQ(EndWholeFile(out), EFBIG);
    }
    // A stop while the file is written (the run-time error stop, or a
    // signal's handler) removes the noted temporary file.
    {
        WholeFile out;
        ASSERT_EQ(BeginWholeFile(out, "t.dat", ".save."), 0);
        PutWholeFile(out, "partial", 7);
        // This count includes the file behind out, hence one fewer after the stop. From then on
        // out must not be written or ended, because its file is closed.
        int before = OpenDescriptorCount();
        EXPECT_EQ(StopOf([] { RunError(101); }).first, 101);
        EXPECT_EQ(OpenDescriptorCount(), before - 1);   // its file closed with the stop
    }
    EXPECT_EQ(dir.Read("t.dat"), "old contents");
    EXPECT_EQ(EntriesOf("."), std::vector<std::string>{"t.dat"});
}

TEST_F(FilesTest, WholeFilesRefuseWhatCannotBeReplacedAndMakeNothing) {
    std::filesystem::create_directory("folder");
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    dir.Write("ro", "read-only");
    // Replacing a file by renaming needs write permission on the folder only, so a read-only
    // target would not be protected by the system. The refusal has to come from looking at the
    // file's own mode.
    chmod("ro", 0444);
    dir.Write("plain", "x");
    // target          errno
    const struct {
        const char* target;
        int error;
    } cases[] = {
        {"", ENOENT},        {"nodir/x.dat", ENOENT}, {"folder", EISDIR},
        {"pipe", EACCES},    {"/dev/null", EACCES},   {"ro", EACCES},
        {"plain/x.dat", ENOTDIR},
    };
    // Taken after the set-up, so that any entry a refused call leaves behind shows up as a
    // difference.
    const std::vector<std::string> before = EntriesOf(".");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        WholeFile out;
        EXPECT_EQ(BeginWholeFile(out, c.target, ".save."), c.error);
        EXPECT_EQ(out.file, nullptr);
        EXPECT_EQ(EntriesOf("."), before);
        EXPECT_EQ(EntriesOf("folder"), std::vector<std::string>{});
    }
    EXPECT_EQ(dir.Read("ro"), "read-only");
}

TEST_F(FilesTest, AReplacedFileKeepsOnlyItsReadAndWriteBitsAsTheUmaskAllows) {
    // existing mode (0: none)  umask  mode of the new file
    const struct {
        // The result is the old mode, or 0666 for a new file, with only the read and write bits
        // kept and the umask's bits removed. For 06711 under 022, the 0666 filter leaves 0600 and
        // the umask takes nothing more.
        mode_t existing, mask, result;
    } cases[] = {
        {0, 022, 0644},      {0, 077, 0600},     {0640, 022, 0640},   {0600, 0, 0600},
        {04755, 022, 0644},  {02775, 002, 0664}, {01666, 022, 0644},  {0777, 0, 0666},
        {0666, 022, 0644},   {0200, 022, 0200},  {06711, 022, 0600},
    };
    // The umask belongs to the whole process, so the value found here is put back after the last
    // case.
    mode_t previous = umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.existing << " under umask " << c.mask);
        std::remove("t.dat");
        if (c.existing) {
            dir.Write("t.dat", "old");
            // chmod sets the mode exactly, while the mode given when a file is created is cut down
            // by the umask.
            ASSERT_EQ(chmod("t.dat", c.existing), 0);
        }
        umask(c.mask);
        WholeFile out;
        ASSERT_EQ(BeginWholeFile(out, "t.dat", ".save."), 0);
        PutWholeFile(out, "new", 3);
        ASSERT_EQ(EndWholeFile(out), 0);
        umask(022);
        struct stat info;
        ASSERT_EQ(stat("t.dat", &info), 0);
        // The mask 07777 takes in the set-user, set-group and sticky bits, so one of those carried
        // over would fail here.
        EXPECT_EQ(info.st_mode & 07777, c.result);
    }
    umask(previous);
}

TEST_F(FilesTest, ProgramDirectoryIsTheTestBinarysFolder) {
    std::string directory = ProgramDirectory();
    ASSERT_FALSE(directory.empty());
    // Callers append a name directly, as in ProgramDirectory() + "dat", so the closing slash is
    // part of the result.
    EXPECT_EQ(directory.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(directory + "devices_files_tests"));
}

TEST_F(FilesTest, ErrnoValuesMapToRunTimeErrorNumbers) {
    // EIO appears both ways because the direction decides its number: 100 for a read, 101 for a
    // write.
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
    // The FIFO below has no writer, and an open that waited for one would never return.
    HangGuard guard(60);
    dir.Write("short.dat", "ab");
    mkfifo("pipe", 0644);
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
        {"FIFO", [] { OpenReadOrStop("pipe"); }, 5, "Runtime error 5: File access denied\n"},
        {"past the end",
         [] {
             // The lower-case file is found under its upper-case name, and asking for 4 of its 2
             // bytes is what fails.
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
