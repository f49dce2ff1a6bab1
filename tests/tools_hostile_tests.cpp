// Every companion program ends in order on any header its files carry: it
// converts, refuses, or stops with the run-time error, and never writes
// outside video memory or a buffer (the sanitizer build checks the latter).
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <random>

#include "tests/support/fixture.h"
#include "tests/support/tool_run.h"
#include "tools/bmp2dat/bmp2dat.h"
#include "tools/bmpinfo/bmpinfo.h"
#include "tools/bmpshow/bmpshow.h"
#include "tools/dat2bmp/dat2bmp.h"
#include "tools/datview/datview.h"

namespace {

using HostileFileTest = ProgramTest;

// Sizes at and around every limit the programs know.
const int64_t Sizes[] = {0, 1, 2, 3, 4, 199, 200, 201, 319, 320, 321, 400, 640,
                         32767, 32768, 65535, 65536, 65537, -1, -2, -320,
                         INT_MAX, INT_MIN};

// A file of the header and a random tail of up to 3000 bytes.
std::string WithTail(std::string header, std::mt19937& random) {
    size_t tail = random() % 3000;
    for (size_t i = 0; i < tail; i++) header += char(random());
    return header;
}

std::string HostileBmp(std::mt19937& random) {
    auto size = [&] { return int32_t(Sizes[random() % std::size(Sizes)]); };
    std::string bytes;
    PutLe16(bytes, random() % 4 ? 0x4D42 : uint16_t(random()));
    PutLe32(bytes, uint32_t(random()));
    PutLe16(bytes, random() % 4 ? 0 : 1);
    PutLe16(bytes, 0);
    PutLe32(bytes, random() % 2 ? 1078 : uint32_t(size()));
    PutLe32(bytes, 40);
    PutLe32(bytes, uint32_t(size()));
    PutLe32(bytes, uint32_t(size()));
    PutLe16(bytes, random() % 5 ? 1 : 0);
    const uint16_t bits[] = {1, 4, 8, 8, 8, 16, 24, 32};
    PutLe16(bytes, bits[random() % std::size(bits)]);
    PutLe32(bytes, random() % 5 ? 0 : 1);
    PutLe32(bytes, uint32_t(random() % 2 ? size() : int32_t(random())));
    for (int i = 0; i < 4; i++) PutLe32(bytes, uint32_t(random()));
    return WithTail(bytes, random);
}

std::string HostileDat(std::mt19937& random) {
    std::string bytes;
    PutLe16(bytes, uint32_t(Sizes[random() % std::size(Sizes)]));
    PutLe16(bytes, uint32_t(Sizes[random() % std::size(Sizes)]));
    return WithTail(bytes, random);
}

TEST_F(HostileFileTest, EveryProgramEndsInOrderOnAnyHeader) {
    std::mt19937 random(20261221);
    for (int round = 0; round < 150; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string bmp = HostileBmp(random), dat = HostileDat(random);
        dir.Write("Test.bmp", bmp);
        dir.Write("in.bmp", bmp);
        dir.Write("in.dat", dat);
        struct Run {
            const char* program;
            void (*body)();
            const char* answers;
        };
        const Run runs[] = {
            {"bmpinfo", RunBmpInfo, ""},
            {"bmpshow", RunBmpShow, ""},
            {"bmp2dat", RunBmp2Dat, "in.bmp\nout.dat\n\n"},
            {"dat2bmp", RunDat2Bmp, "in.dat\nout.bmp\n\n"},
            {"datview", RunDatView, "in.dat\n\n\n"},
        };
        for (const Run& run : runs) {
            ResetPc();
            int code = RunTool(run.body, run.answers).code;
            EXPECT_TRUE(code == 0 || code == 1 || code == 100) << run.program << " ended with " << code;
        }
    }
}

TEST_F(HostileFileTest, EveryProgramRefusesAFifoOrADeviceWithoutWaiting) {
    HangGuard guard(60);   // opening a FIFO without a writer would wait for ever
    // The reading programs' own file names: bmpinfo reads Test.bmp and
    // bmpshow test.bmp; the others are given in.bmp and in.dat.
    for (const char* kind : {"FIFO", "device"}) {
        SCOPED_TRACE(kind);
        for (const char* name : {"Test.bmp", "test.bmp", "in.bmp", "in.dat"}) {
            std::filesystem::remove(name);
            if (std::string(kind) == "FIFO")
                ASSERT_EQ(mkfifo(name, 0644), 0);
            else
                std::filesystem::create_symlink("/dev/zero", name);
        }
        // program, answers, exit code, what it wrote: a file it cannot read
        // stops the readers with error 5; FileExists refuses it, and the DAT
        // readers end as they do without a file.
        const struct {
            const char* program;
            void (*body)();
            const char* answers;
            int code;
            const char* out;
        } runs[] = {
            {"bmpinfo", RunBmpInfo, "", 5, ""},
            {"bmpshow", RunBmpShow, "", 5, ""},
            {"bmp2dat", RunBmp2Dat, "in.bmp\nout.dat\n\n", 5,
             "                       Konwerter plikow BMP do Plikow DAT \n\nPodaj nazwe pliku :"},
            {"dat2bmp", RunDat2Bmp, "in.dat\nout.bmp\n\n", 0,
             "                       Konwerter plikow DAT do Plikow BMP \n\n"
             "Podaj nazwe pliku DAT do odczytu :"},
            {"datview", RunDatView, "in.dat\n\n\n", 0, nullptr},
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(run.program);
            ResetPc();
            ToolRun done = RunTool(run.body, run.answers);
            EXPECT_EQ(done.code, run.code);
            if (run.out) {
                EXPECT_EQ(done.out, run.out);
            }
            EXPECT_EQ(done.out.find("Wymiary"), std::string::npos);
            EXPECT_FALSE(std::filesystem::exists("out.dat") || std::filesystem::exists("out.bmp"));
        }
    }
}

}  // namespace
