// The page store: statuses with their printed report, and pages that keep
// their bytes across mappings.
#include "sprites/ems.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/script.h"
#include "tests/support/fixture.h"

// Drives the EMS calls through small bodies and compares what they print, how they end and what
// they leave in globals such as EmsStatus, EmsWindow and EmsHandle. Bodies whose ending matters go
// through RunCapturing, which gives 0 when the body stopped the program and -1 when it ran to its
// end; Report builds the exact line expected on stdout. The other tests call the store directly
// and look at the mapped window. Its state is global, so the table of failing calls resets it
// before each case.
class EmsTest : public ProgramTest {};

// Runs a body that is expected to stop; gives its exit code and its output.
static int RunCapturing(const std::function<void()>& body, std::string& output) {
    // Capturing has to begin before the body runs, and fetching the text is also what ends it, so
    // another capture can start in the next case.
    testing::internal::CaptureStdout();
    int code = RunScripted(body);
    output = testing::internal::GetCapturedStdout();
    return code;
}

// The whole line is compared, spaces and newline included: code 130 gives "Wystapil blad kod: 130
// : Pamiec EMM zajeta" and a newline.
static std::string Report(int code, const std::string& text) {
    return "Wystapil blad kod: " + std::to_string(code) + "   : " + text + "\n";
}

TEST_F(EmsTest, EveryStatusPrintsItsCodeAndTextAndEndsWithZero) {
    // status  printed code  text
    const struct {
        // The two numbers differ in one row: status 136 is reported as 135, with the text of 135.
        uint16_t status, shown;
        const char* text;
    } cases[] = {
        {128, 128, "Wewnetrzny blad programu obslugi EMM"},
        {129, 129, "Blad sprzetwny pamieci EMM"},
        {130, 130, "Pamiec EMM zajeta"},
        {131, 131, "Bledne dojscie EMM"},
        {132, 132, "Niezdefiniowana funkcja"},
        {133, 133, "Zbyt duzo otwartch dojsc EMM"},
        {134, 134, "Blad odtworzenia lub zapamietania mapy"},
        {135, 135, "Przydzielony obszar wiekszy niz cala pamiec EMM"},
        {136, 135, "Przydzielony obszar wiekszy niz cala pamiec EMM"},
        {137, 137, "Nie mozna otworzyc dojscia EMM do 0 stron"},
        {138, 138, "Nieznany blad"},
        {139, 139, "Bledna mapa; tylko strony 0-3 dostepne"},
        {140, 140, "Brak miejsca na zapamietanie mapy"},
        {1, 1, "Nieznany blad"},
        {127, 127, "Nieznany blad"},
        {141, 141, "Nieznany blad"},
        {255, 255, "Nieznany blad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Set by hand, so that EmsCheck also meets codes outside 128 to 140, which get the
        // unknown-error text.
        EmsStatus = c.status;
        std::string output;
        EXPECT_EQ(RunCapturing([] { EmsCheck(); }, output), 0);
        EXPECT_EQ(output, Report(c.shown, c.text));
    }
}

TEST_F(EmsTest, StatusZeroPrintsNothingAndGoesOn) {
    EmsStatus = 0;
    std::string output;
    EXPECT_EQ(RunCapturing([] { EmsCheck(); }, output), -1);
    EXPECT_EQ(output, "");
}

TEST_F(EmsTest, DetectFollowsTheBackingStore) {
    EXPECT_TRUE(EmsDetect());
    // ResetEms has to undo this as well, since detection must succeed again after it.
    EmsAvailable = 0;
    EXPECT_FALSE(EmsDetect());
    ResetEms();
    EXPECT_TRUE(EmsDetect());
}

TEST_F(EmsTest, OpenSetsFrameHandleAndPageCountSilently) {
    std::string output;
    EXPECT_EQ(RunCapturing([] { EmsOpen(40); }, output), -1);
    EXPECT_EQ(output, "");
    EXPECT_EQ(EmsStatus, 0);
    // Frame and handle need only be non-zero; their exact values are left open.
    EXPECT_NE(EmsFrame, 0);
    EXPECT_NE(EmsHandle, 0);
    EXPECT_EQ(EmsPageCount, 40);
}

TEST_F(EmsTest, FailingCallsReportTheirStatus) {
    // what              code  text
    const struct {
        const char* what;
        std::function<void()> body;
        int code;
        const char* text;
    } cases[] = {
        {"zero pages", [] { EmsOpen(0); }, 137, "Nie mozna otworzyc dojscia EMM do 0 stron"},
        {"more than the store holds", [] { EmsOpen(EmsMaxPages + 1); }, 135,
         "Przydzielony obszar wiekszy niz cala pamiec EMM"},
        {"largest request", [] { EmsOpen(65535); }, 135,
         "Przydzielony obszar wiekszy niz cala pamiec EMM"},
        {"logical page past the end", [] { EmsOpen(40); EmsMapPage(40, 1); }, 138, "Nieznany blad"},
        {"logical page far past the end", [] { EmsOpen(40); EmsMapPage(65535, 0); }, 138,
         "Nieznany blad"},
        {"physical page 4", [] { EmsOpen(40); EmsMapPage(2, 4); }, 139,
         "Bledna mapa; tylko strony 0-3 dostepne"},
        {"map before open", [] { EmsMapPage(0, 0); }, 131, "Bledne dojscie EMM"},
        {"release before open", [] { EmsRelease(); }, 131, "Bledne dojscie EMM"},
        {"release twice", [] { EmsOpen(4); EmsRelease(); EmsRelease(); }, 131,
         "Bledne dojscie EMM"},
        {"map after release", [] { EmsOpen(4); EmsRelease(); EmsMapPage(0, 1); }, 131,
         "Bledne dojscie EMM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset, a handle opened by an earlier case could still be there when "map
        // before open" runs.
        ResetEms();
        std::string output;
        EXPECT_EQ(RunCapturing(c.body, output), 0);
        // One report is the whole output, so the calls leading up to the failure must be silent:
        // in "release twice" the first release prints nothing.
        EXPECT_EQ(output, Report(c.code, c.text));
    }
}

TEST_F(EmsTest, TheFourPhysicalPagesAndTheLastLogicalPageMap) {
    EmsOpen(40);
    for (uint16_t physical = 0; physical <= 3; physical++) {
        EmsMapPage(39, physical);
        EXPECT_EQ(EmsStatus, 0);
        // An assertion rather than an expectation, because the next lines write through the
        // pointer.
        ASSERT_NE(EmsWindow, nullptr);
        EmsWindow[0] = 1;
        EmsWindow[EmsPageBytes - 1] = 2;
    }
}

TEST_F(EmsTest, PagesKeepTheirBytesAcrossMappings) {
    EmsOpen(40);
    EmsMapPage(5, 1);
    uint8_t* page5 = EmsWindow;
    // The two patterns differ at every index: i * 7 + 1 minus i * 3 + 2 is 4i - 1, which is odd
    // and so never a multiple of 256.
    for (uint32_t i = 0; i < EmsPageBytes; i++) EmsWindow[i] = uint8_t(i * 7 + 1);
    EmsMapPage(6, 1);
    EXPECT_NE(EmsWindow, page5);
    for (uint32_t i = 0; i < EmsPageBytes; i++) EmsWindow[i] = uint8_t(i * 3 + 2);
    EmsMapPage(5, 1);
    for (uint32_t i = 0; i < EmsPageBytes; i++) ASSERT_EQ(EmsWindow[i], uint8_t(i * 7 + 1)) << i;
    // Page 6 was written through physical page 1 and is read through 2, so the bytes belong to the
    // logical page.
    EmsMapPage(6, 2);
    for (uint32_t i = 0; i < EmsPageBytes; i++) ASSERT_EQ(EmsWindow[i], uint8_t(i * 3 + 2)) << i;
}

TEST_F(EmsTest, NeverWrittenPagesHoldZeros) {
    EmsOpen(3);
    EmsMapPage(2, 0);
    for (uint32_t i = 0; i < EmsPageBytes; i++) ASSERT_EQ(EmsWindow[i], 0) << i;
}

TEST_F(EmsTest, ReleaseAndResetForgetTheWindow) {
    EmsOpen(2);
    EmsMapPage(1, 1);
    EmsRelease();
    EXPECT_EQ(EmsStatus, 0);
    EXPECT_EQ(EmsWindow, nullptr);
    EmsOpen(2);
    EmsMapPage(1, 1);
    // No release comes first here: the reset alone must drop the window, the page count and the
    // handle.
    ResetEms();
    EXPECT_EQ(EmsWindow, nullptr);
    EXPECT_EQ(EmsPageCount, 0);
    EXPECT_EQ(EmsHandle, 0);
}
