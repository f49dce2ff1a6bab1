// The console over the scripted host: lines and keys from standard input
// (a pipe holding the test's bytes) and from the window's keyboard buffer.
#include "devices/console.h"

#include "devices/host.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "tests/support/fixture.h"

// Feeds the console scripted bytes and window keys and checks what its line, key and wait
// functions give back. ScriptSetInput supplies standard input, and reads from it take no step of
// the script. With no input set, reads poll the window instead, each poll using up one step that
// ScriptIdles counts. A key already in the window's buffer is answered first in either case.
class ConsoleTest : public ProgramTest {};

// Each word holds a scan code in its high byte and a character in its low byte: 0x1E61 is scan
// code 0x1E with 'a'.
static ScriptStep Keys(std::vector<uint16_t> keys) {
    ScriptStep step;
    step.keys = std::move(keys);
    return step;
}

TEST_F(ConsoleTest, LinesComeFromStandardInputAndEndEmpty) {
    // CR LF counts as one line end, and a last line without one is still returned. After that each
    // read gives an empty string, just as an empty line would.
    ScriptSetInput("a.dat\nb.bmp\r\nlast");
    EXPECT_EQ(ConsoleReadLine(), "a.dat");
    EXPECT_EQ(ConsoleReadLine(), "b.bmp");
    EXPECT_EQ(ConsoleReadLine(), "last");
    EXPECT_EQ(ConsoleReadLine(), "");
    EXPECT_EQ(ConsoleReadLine(), "");
}

TEST_F(ConsoleTest, LineInputKeepsBackspaceAndDropsKeysWithoutText) {
    // The literal is split because 'c' is a hex digit and would be read as part of \x7f. The 0x7F
    // takes back the x, and the Up sequence adds nothing.
    ScriptSetInput("abx\x7f" "c\033[Ad\n");
    EXPECT_EQ(ConsoleReadLine(), "abcd");
}

TEST_F(ConsoleTest, ReadKeyGivesCharactersThenThirteenAtTheEnd) {
    ScriptSetInput("x\n");
    EXPECT_EQ(ConsoleReadKey(), 'x');
    // The first 13 is the newline, the second stands for the end of the input.
    EXPECT_EQ(ConsoleReadKey(), 13);
    EXPECT_EQ(ConsoleReadKey(), 13);
    EXPECT_TRUE(ConsoleKeyPressed());
}

TEST_F(ConsoleTest, TerminalSequencesBecomeKeyWords) {
    // A key without a character takes two reads, 0 and then its scan code. Modifiers make no
    // difference, and a lone escape gives 27, after which the end of the input gives 13.
    const struct {
        const char* bytes;
        int first, second;
    } cases[] = {
        {"\033[A", 0, 0x48}, {"\033[B", 0, 0x50}, {"\033[C", 0, 0x4D}, {"\033[D", 0, 0x4B},
        {"\033OA", 0, 0x48}, {"\033[1;5A", 0, 0x48}, {"\033[H", 0, 0x47}, {"\033[4~", 0, 0x4F},
        {"\033[3~", 0, 0x53}, {"\033[5~", 0, 0x49}, {"\033OP", 0, 0x3B}, {"\033[15~", 0, 0x3F},
        {"\033[24~", 0, 0x86}, {"\033[3;5~", 0, 0x53}, {"\033", 27, 13}, {"\033x", 27, 'x'},
        {"\033\033[B", 27, 0},
    };
    for (const auto& c : cases) {
        ScriptSetInput(c.bytes);
        // Adding 1 skips the escape byte, so a failure message cannot act on the terminal.
        EXPECT_EQ(ConsoleReadKey(), c.first) << c.bytes + 1;
        EXPECT_EQ(ConsoleReadKey(), c.second) << c.bytes + 1;
    }
}

TEST_F(ConsoleTest, WindowKeysAnswerBeforeStandardInput) {
    ScriptSetInput("typed\n");
    PushKey(0x1C0D);
    EXPECT_EQ(ConsoleReadLine(), "");
    EXPECT_EQ(ConsoleReadLine(), "typed");
}

TEST_F(ConsoleTest, WithoutTakenInputReadKeyWaitsForTheWindow) {
    // The key arrives at the third poll. Its second half, 0x48, is already held and costs no
    // further step.
    ScriptLoad({{}, {}, Keys({0x48E0})});
    EXPECT_EQ(ConsoleReadKey(), 0);
    EXPECT_EQ(ConsoleReadKey(), 0x48);
    EXPECT_EQ(ScriptIdles(), 3u);
}

TEST_F(ConsoleTest, WithoutTakenInputALineEndsAtAnEnterInTheWindow) {
    ScriptLoad({Keys({0x1E61, 0x4BE0}), Keys({0x3062, 0x1C0D})});
    EXPECT_EQ(ConsoleReadLine(), "ab");
}

TEST_F(ConsoleTest, DelayIsOnePollOfTheScript) {
    ScriptLoad({{}, {}});
    Delay(1);
    Delay(1);
    EXPECT_EQ(ScriptIdles(), 2u);
    EXPECT_THROW(Delay(1), ScriptExhausted);
}

TEST_F(ConsoleTest, OutputToAPipeHasNoColoursOrClearing) {
    testing::internal::CaptureStdout();
    ConsoleClearScreen();
    ConsoleTextColour(TextRed);
    ConsoleWrite("Podaj ");
    ConsoleNormalAttribute();
    ConsoleWriteLine("nazwe");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Podaj nazwe\n");
}

TEST_F(ConsoleTest, TheTestsInputIsTakenUntilThePcIsReset) {
    EXPECT_FALSE(ConsoleInputTaken());
    ScriptSetInput("a\n");
    EXPECT_TRUE(ConsoleInputTaken());
    ResetPc();
    EXPECT_FALSE(ConsoleInputTaken());
}

TEST_F(ConsoleTest, BrokenOrUnknownSequencesAreDroppedAndInputGoesOn) {
    const char* cases[] = {
        "\033[", "\033O", "\033[1;", "\033[99999999999999999999~", "\033[9~",
        "\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17A", "\033[\001", "\033[?25h",
    };
    for (const char* bytes : cases) {
        ScriptSetInput(std::string(bytes) + "z\n");
        std::string line = ConsoleReadLine();
        // An unfinished sequence may swallow the z as its last byte, so an empty line passes too.
        EXPECT_LE(line.size(), 2u) << bytes + 1;
        EXPECT_EQ(line.empty() ? 'z' : line.back(), 'z') << bytes + 1;
        EXPECT_EQ(ConsoleReadLine(), "") << bytes + 1;
    }
}

TEST_F(ConsoleTest, ALineHoldsAtMost255Characters) {
    // The 45 characters beyond the limit are dropped up to the newline and do not spill into the
    // next read.
    ScriptSetInput(std::string(300, 'x') + "\nnext\n");
    EXPECT_EQ(ConsoleReadLine(), std::string(255, 'x'));
    EXPECT_EQ(ConsoleReadLine(), "next");
}

TEST_F(ConsoleTest, WaitForKeyPressPollsUntilAKeyWaitsAndLeavesIt) {
    ScriptLoad({{}, {}, Keys({0x1E61}), {}});
    WaitForKeyPress();
    EXPECT_EQ(ScriptIdles(), 3u);
    EXPECT_EQ(ScriptFrames(), 0u);
    EXPECT_EQ(ConsoleReadKey(), 'a');
    EXPECT_EQ(ScriptStepsLeft(), 1u);
}

TEST_F(ConsoleTest, WaitForKeyPressEndsAtOnceWhenStandardInputHoldsAByte) {
    ScriptSetInput("q");
    ScriptLoad({});
    WaitForKeyPress();
    EXPECT_EQ(ScriptIdles(), 0u);
    EXPECT_EQ(ConsoleReadKey(), 'q');
}

TEST_F(ConsoleTest, TheScriptedHostLeavesTheTerminalAloneAndHasAKeyboard) {
    EXPECT_FALSE(HostMayTakeTerminal());
    EXPECT_TRUE(HostHasKeyboard());
}

TEST_F(ConsoleTest, KeysTypedOnStandardInputTakeNoStepOfTheScript) {
    ScriptSetInput("ab\033[A");
    ScriptLoad({});
    EXPECT_EQ(ConsoleReadKey(), 'a');
    EXPECT_EQ(ConsoleReadKey(), 'b');
    EXPECT_EQ(ConsoleReadKey(), 0);
    EXPECT_EQ(ConsoleReadKey(), 0x48);
    EXPECT_EQ(ScriptIdles(), 0u);
}

static int NoKeyRead(int) { return -1; }
static int EnterRead(int) { return 0x1C0D; }
static int EndRead(int) { return -2; }

TEST_F(ConsoleTest, TheScriptedKeyPollReadsFirstAndStepsOnlyWithoutAKey) {
    ScriptLoad({{}, {}});
    // Any answer but -1 is returned at once. A -1, or no reader at all, uses one step.
    EXPECT_EQ(HostWaitForKey(EnterRead), 0x1C0D);
    EXPECT_EQ(HostWaitForKey(EndRead), -2);
    EXPECT_EQ(ScriptIdles(), 0u);
    EXPECT_EQ(HostWaitForKey(NoKeyRead), -1);
    EXPECT_EQ(HostWaitForKey(nullptr), -1);
    EXPECT_EQ(ScriptIdles(), 2u);
}
