// The keyboard map: physical keys to key words, typed characters back.
#include "devices/keymap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// USB HID usages (the host's scancode numbers) of the keys below.
enum : int {
    // The tests count on these numbers running without gaps: letters from A at 4 to Z at 29, and
    // function keys from F1 at 58 to F12 at 69. The digits run from 1 to 9 and then 0, so 1 is 30
    // but 0 is 39, not 29.
    UsageA = 4, UsageC = 6, UsageZ = 29, Usage1 = 30, Usage2 = 31, Usage3 = 32, Usage0 = 39,
    UsageEnter = 40, UsageEsc = 41, UsageBackspace = 42, UsageTab = 43, UsageSpace = 44,
    UsageMinus = 45, UsageF1 = 58, UsageF10 = 67, UsageF11 = 68, UsageF12 = 69,
    UsageInsert = 73, UsageHome = 74, UsagePageUp = 75, UsageDelete = 76, UsageEnd = 77,
    UsagePageDown = 78, UsageRight = 79, UsageLeft = 80, UsageDown = 81, UsageUp = 82,
    UsageKeypadDivide = 84, UsageKeypadEnter = 88, UsageKeypad1 = 89, UsageKeypad2 = 90,
    UsageKeypad4 = 92, UsageKeypad5 = 93, UsageKeypad6 = 94, UsageKeypad7 = 95,
    UsageKeypad8 = 96, UsageKeypad9 = 97, UsageKeypad0 = 98, UsageKeypadPeriod = 99,
    UsageLeftShift = 225,
};

// One row of a table: a key and the modifiers held with it go in, and the expected word comes out.
// The word has the scan code in its high byte and the character in its low byte, so 0x1E61 is scan
// code 0x1E with 'a' (0x61). A word of 0 means that the key reports nothing.
struct KeyCase {
    int usage;
    uint8_t modifiers;
    uint16_t word;
};

TEST(KeyMap, PhysicalKeysGiveTheirBiosWords) {
    // Modifiers change the low byte and leave the letter's scan code alone: A gives 0x61, with
    // Shift 0x41, with Ctrl 0x01. Alt+C gives 0x2E00, a word with no character. The arrows and the
    // other cursor keys carry 0xE0 in the low byte. The last three rows must give 0: a modifier
    // pressed alone, usage 0, and 300, which is beyond every usage listed above.
    const KeyCase cases[] = {
        {UsageEsc, 0, 0x011B},        {UsageEnter, 0, 0x1C0D},      {UsageBackspace, 0, 0x0E08},
        {UsageTab, 0, 0x0F09},        {UsageSpace, 0, 0x3920},      {UsageA, 0, 0x1E61},
        {UsageA, KeyShift, 0x1E41},   {UsageA, KeyCtrl, 0x1E01},    {UsageZ, KeyCtrl, 0x2C1A},
        {UsageC, KeyAlt, 0x2E00},     {Usage1, 0, 0x0231},          {Usage2, 0, 0x0332},
        {Usage3, 0, 0x0433},          {Usage0, 0, 0x0B30},          {Usage1, KeyShift, 0x0221},
        {UsageMinus, 0, 0x0C2D},      {UsageF1, 0, 0x3B00},         {UsageF10, 0, 0x4400},
        {UsageF11, 0, 0x8500},        {UsageF12, 0, 0x8600},        {UsageUp, 0, 0x48E0},
        {UsageDown, 0, 0x50E0},       {UsageLeft, 0, 0x4BE0},       {UsageRight, 0, 0x4DE0},
        {UsageHome, 0, 0x47E0},       {UsageEnd, 0, 0x4FE0},        {UsagePageUp, 0, 0x49E0},
        {UsagePageDown, 0, 0x51E0},   {UsageInsert, 0, 0x52E0},     {UsageDelete, 0, 0x53E0},
        {UsageKeypadEnter, 0, 0xE00D}, {UsageKeypadDivide, 0, 0xE02F},
        {UsageLeftShift, 0, 0},       {0, 0, 0},                    {300, 0, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(KeyWordForUsage(c.usage, c.modifiers), c.word) << "usage " << c.usage;
}

// Some keys change their scan code with a modifier and not just their character: Up is 0x48E0, but
// 0x8DE0 with Ctrl and 0x9800 with Alt. Shift leaves Esc, Enter and Up as they are but turns Tab
// into 0x0F00. When Alt and Ctrl are held together Alt wins, as the last row shows.
TEST(KeyMap, ShiftCtrlAndAltGiveTheBiosWordsOfTheirKeys) {
    // So Alt+Esc does not end the editor and Ctrl+arrows do not scroll.
    const KeyCase cases[] = {
        {UsageEsc, KeyAlt, 0x0100},          {UsageEsc, KeyCtrl, 0x011B},
        {UsageEsc, KeyShift, 0x011B},        {UsageEnter, KeyAlt, 0x1C00},
        {UsageEnter, KeyCtrl, 0x1C0A},       {UsageEnter, KeyShift, 0x1C0D},
        {UsageTab, KeyShift, 0x0F00},        {UsageBackspace, KeyCtrl, 0x0E7F},
        {UsageUp, KeyCtrl, 0x8DE0},          {UsageUp, KeyAlt, 0x9800},
        {UsageUp, KeyShift, 0x48E0},         {UsageDown, KeyCtrl, 0x91E0},
        {UsageLeft, KeyAlt, 0x9B00},         {UsageRight, KeyCtrl, 0x74E0},
        {UsageF1, KeyShift, 0x5400},         {UsageF12, KeyAlt, 0x8C00},
        {UsageKeypadEnter, KeyAlt, 0xA600},  {UsageUp, KeyAlt | KeyCtrl, 0x9800},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(KeyWordForUsage(c.usage, c.modifiers), c.word)
            << "usage " << c.usage << " modifiers " << int(c.modifiers);
}

// The keypad shares its scan codes with the cursor block, so only the low byte tells them apart:
// Up is 0x48E0 and keypad 8 is 0x4800. With Num Lock the low byte becomes the digit, 0x38 for '8',
// and the scan code stays.
TEST(KeyMap, KeypadGivesItsOwnWordsNeverTheCursorBlocks) {
    const KeyCase cases[] = {
        {UsageKeypad8, 0, 0x4800},          {UsageKeypad2, 0, 0x5000},
        {UsageKeypad4, 0, 0x4B00},          {UsageKeypad6, 0, 0x4D00},
        {UsageKeypad7, 0, 0x4700},          {UsageKeypad1, 0, 0x4F00},
        {UsageKeypad9, 0, 0x4900},          {UsageKeypad5, 0, 0x4C00},
        {UsageKeypad0, 0, 0x5200},          {UsageKeypadPeriod, 0, 0x5300},
        {UsageKeypad8, KeyNumLock, 0x4838}, {UsageKeypad2, KeyNumLock, 0x5032},
        {UsageKeypad4, KeyNumLock, 0x4B34}, {UsageKeypad6, KeyNumLock, 0x4D36},
        {UsageKeypad0, KeyNumLock, 0x5230}, {UsageKeypadPeriod, KeyNumLock, 0x532E},
    };
    for (const KeyCase& c : cases) {
        uint16_t word = KeyWordForUsage(c.usage, c.modifiers);
        EXPECT_EQ(word, c.word) << "usage " << c.usage;
        // Checked apart from the expected word, so that a row of the table changed to a cursor
        // key's word would still fail here.
        EXPECT_NE(word & 0xFF, 0xE0) << "usage " << c.usage;
    }
    // Both Enter keys have 0x0D in the low byte, so code that must tell them apart needs the whole
    // word: 0xE00D here against 0x1C0D.
    EXPECT_NE(KeyWordForUsage(UsageKeypadEnter, 0), 0x1C0D);
}

// This is the rule that decides whether a layout's text may replace the table's character. Enter
// and the keypad are refused although they do give characters, so having a character is not the
// test.
TEST(KeyMap, OnlyTheMainBlockTakesTheLayoutsText) {
    EXPECT_TRUE(KeyTypesText(UsageA));
    EXPECT_TRUE(KeyTypesText(Usage1));
    EXPECT_TRUE(KeyTypesText(UsageSpace));
    EXPECT_FALSE(KeyTypesText(UsageEnter));
    EXPECT_FALSE(KeyTypesText(UsageUp));
    EXPECT_FALSE(KeyTypesText(UsageKeypad8));
    EXPECT_FALSE(KeyTypesText(UsageF1));
}

// The reverse way, from a character alone to a word with a scan code. Several characters may share
// one key: '\n' and '\r' both give Enter, and 0x7F and '\b' both give Backspace. The control codes
// 1 and 26 come back as Ctrl+A and Ctrl+Z, but 8, 9, 10, 13 and 27 belong to the named keys. A
// character outside ASCII, such as 0xF3, keeps its value with scan code 0.
TEST(KeyMap, TypedCharactersComeBackWithTheirKeysScanCode) {
    const struct {
        uint8_t character;
        uint16_t word;
    } cases[] = {
        {'a', 0x1E61}, {'A', 0x1E41}, {'1', 0x0231}, {'2', 0x0332}, {'3', 0x0433},
        {'!', 0x0221}, {' ', 0x3920}, {'.', 0x342E}, {'\\', 0x2B5C}, {'\n', 0x1C0D},
        {'\r', 0x1C0D}, {0x1B, 0x011B}, {0x7F, 0x0E08}, {'\b', 0x0E08}, {'\t', 0x0F09},
        {1, 0x1E01}, {26, 0x2C1A}, {0xF3, 0x00F3},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyWordForCharacter(c.character), c.word) << int(c.character);
}

// The text changes just the low byte: "q" typed on the A key gives 0x1E71, A's scan code with 'q'
// (0x71). The table's own word stands when the text is null, empty, longer than one byte or not
// ASCII. It also stands with Ctrl or Alt held, so Ctrl+A stays 0x1E01 even when the host sends "a"
// along with it.
TEST(KeyMap, TheLayoutsTextTakesThePlaceOfTheTablesCharacterOnTypingKeysOnly) {
    const struct {
        int usage;
        uint8_t modifiers;
        const char* text;
        uint16_t word;
    } cases[] = {
        {UsageA, 0, "q", 0x1E71},            // another layout's letter on the same key
        {UsageA, KeyShift, "Q", 0x1E51},     {Usage2, KeyShift, "\"", 0x0322},
        {UsageMinus, 0, "/", 0x0C2F},        {UsageSpace, 0, " ", 0x3920},
        {UsageA, 0, nullptr, 0x1E61},        {UsageA, 0, "", 0x1E61},
        {UsageA, 0, "ab", 0x1E61},           // not one character
        {UsageA, 0, "\xc4\x85", 0x1E61},     // not ASCII
        {UsageA, KeyCtrl, "a", 0x1E01},      {UsageA, KeyAlt, "a", 0x1E00},
        {UsageEnter, 0, "x", 0x1C0D},        {UsageKeypad8, KeyNumLock, "x", 0x4838},
        {UsageLeftShift, 0, "x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyWordWithText(c.usage, c.modifiers, c.text), c.word)
            << "usage " << c.usage << " text " << (c.text ? c.text : "(none)");
}

// A browser's key names lead to the same usages, so a page's keys give the
// words a window's keys give.
TEST(KeyMap, BrowserKeyNamesGiveTheUsagesOfTheirKeys) {
    // A name must match in full and in case, so "Keya", "KeyAB" and "F01" are refused, as are F0
    // and F13 on either side of the real range. A refused name and a null one both give usage 0,
    // which KeyWordForUsage turns into word 0, so an unknown key drops out without a special case.
    const struct {
        const char* code;
        int usage;
    } cases[] = {
        {"KeyA", UsageA},            {"KeyC", UsageC},           {"KeyZ", UsageZ},
        {"Digit1", Usage1},          {"Digit3", Usage3},         {"Digit0", Usage0},
        {"Enter", UsageEnter},       {"Escape", UsageEsc},       {"Backspace", UsageBackspace},
        {"Tab", UsageTab},           {"Space", UsageSpace},      {"Minus", UsageMinus},
        {"F1", UsageF1},             {"F10", UsageF10},          {"F11", UsageF11},
        {"F12", UsageF12},           {"Insert", UsageInsert},    {"Home", UsageHome},
        {"PageUp", UsagePageUp},     {"Delete", UsageDelete},    {"End", UsageEnd},
        {"PageDown", UsagePageDown}, {"ArrowRight", UsageRight}, {"ArrowLeft", UsageLeft},
        {"ArrowDown", UsageDown},    {"ArrowUp", UsageUp},       {"NumpadDivide", UsageKeypadDivide},
        {"NumpadEnter", UsageKeypadEnter}, {"Numpad1", UsageKeypad1}, {"Numpad9", UsageKeypad9},
        {"Numpad0", UsageKeypad0},   {"NumpadDecimal", UsageKeypadPeriod},
        // keys the PC does not report, and names that only look like keys
        {"ShiftLeft", 0},            {"CapsLock", 0},            {"", 0},
        {"Key", 0},                  {"KeyAB", 0},               {"Keya", 0},
        {"Digit10", 0},              {"F0", 0},                  {"F13", 0},
        {"F01", 0},                  {"Numpad", 0},              {"Unidentified", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(UsageForKeyCode(c.code), c.usage) << (c.code ? c.code : "(null)");
}

TEST(KeyMap, EveryKeyOfTheTableHasABrowserName) {
    // With the cases above, every row of the key table through its name.
    const char* const names[] = {
        "Equal", "BracketLeft", "BracketRight", "Backslash", "Semicolon", "Quote", "Backquote",
        "Comma", "Period", "Slash", "NumpadMultiply", "NumpadSubtract", "NumpadAdd", "IntlBackslash",
    };
    for (const char* name : names) {
        int usage = UsageForKeyCode(name);
        EXPECT_NE(usage, 0) << name;
        // The usage alone is not enough: a name could lead to a number that has no row in the key
        // table, and then the key would give no word.
        EXPECT_NE(KeyWordForUsage(usage, 0), 0) << name;
    }
    // The mask drops the scan code and leaves the unshifted character, so "KeyC" must give 'C' -
    // 'A' + 'a', which is 'c'.
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        const char name[] = {'K', 'e', 'y', letter, 0};
        EXPECT_EQ(KeyWordForUsage(UsageForKeyCode(name), 0) & 0xFF, letter - 'A' + 'a') << name;
    }
    // Function keys are checked by arithmetic on their unbroken run of usages: F12 is 58 - 1 + 12
    // = 69.
    for (int number = 1; number <= 12; number++)
        EXPECT_EQ(UsageForKeyCode(("F" + std::to_string(number)).c_str()), UsageF1 - 1 + number) << "F" << number;
}

}  // namespace
