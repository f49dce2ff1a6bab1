// The document's owner: the snapshot and its compare, the marks and
// "changed since", the colours read, written and derived, and the count of
// the picture's writes that the keep file's poll glances at.
#include "canvas/document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "tests/support/fixture.h"

// Gives each test a palette and a picture whose bytes follow from their position, so a test can
// work out any expected value and put back exactly what it changed.
class DocumentTest : public StartedTest {
protected:
    void SetUp() override {
        StartedTest::SetUp();
        for (int i = 0; i < 256; i++) {
            // The cast wraps at 256, so entry 52 has red 260 - 256 = 4. The three channels differ
            // from each other, which makes a swapped channel show up.
            WorkingPalette[i].red = uint8_t(i * 5);
            WorkingPalette[i].green = uint8_t(255 - i);
            WorkingPalette[i].blue = uint8_t(i);
        }
        ApplyWorkingPalette();
        uint8_t row[PictureWidth];
        for (uint32_t y = 0; y < PictureHeight; y++) {
            // Each pixel is x * 3 + y modulo 256. The last one, column 639 of row 399, is 1917 +
            // 399 = 2316, stored as 12.
            for (uint32_t x = 0; x < PictureWidth; x++) row[x] = uint8_t(x * 3 + y);
            PutPictureRow(y, row, PictureWidth);
        }
    }
};

TEST_F(DocumentTest, TheColourTableIsDerivedFromTheWorkingPaletteInOneCall) {
    for (int i = 0; i < 256; i++) {
        SCOPED_TRACE(i);
        // The colour table keeps six bits a channel, so the two low bits of each palette byte are
        // lost here.
        ASSERT_EQ(Video.dac[i][0], WorkingPalette[i].red >> 2);
        ASSERT_EQ(Video.dac[i][1], WorkingPalette[i].green >> 2);
        ASSERT_EQ(Video.dac[i][2], WorkingPalette[i].blue >> 2);
    }
    DocumentColours colours;
    ReadDocumentColours(colours);
    EXPECT_EQ(std::memcmp(colours.working, WorkingPalette, sizeof WorkingPalette), 0);
    // Read back, a table value is scaled up by four but the lost bits do not return: entry 7 has
    // red 35, which is 8 in the table and 32 here.
    EXPECT_EQ(colours.table[7].red, (WorkingPalette[7].red >> 2) * 4);
    EXPECT_EQ(colours.table[7].reserved, 0);
    // Written back after a change, both are as they were read.
    DocumentColours other = colours;
    // The two halves are given values that do not follow from each other: green 2 would derive to
    // 0, but the table's 12 must arrive as 3. This shows that writing stores both halves as given
    // and does not derive the table again.
    other.working[3] = {1, 2, 3, 0};
    other.table[3] = {8, 12, 16, 0};
    WriteDocumentColours(other);
    EXPECT_EQ(WorkingPalette[3].green, 2);
    EXPECT_EQ(Video.dac[3][1], 3);
    WriteDocumentColours(colours);
    DocumentColours again;
    ReadDocumentColours(again);
    // The whole structure is compared byte by byte, reserved bytes included, so these must also
    // come back the same.
    EXPECT_EQ(std::memcmp(&again, &colours, sizeof colours), 0);
}

TEST_F(DocumentTest, ASnapshotEqualsTheDocumentUntilAPixelOrAColourDiffers) {
    DocumentSnapshot snapshot;
    EXPECT_FALSE(DocumentEquals(snapshot)) << "an empty snapshot equals nothing";
    TakeSnapshot(snapshot);
    ASSERT_EQ(snapshot.size(), DocumentSnapshotBytes);
    // The snapshot starts with the picture, one byte a pixel, row after row. This offset is the
    // picture's last pixel.
    EXPECT_EQ(snapshot[size_t(399) * PictureWidth + 639], uint8_t(639 * 3 + 399));
    EXPECT_TRUE(DocumentEquals(snapshot));
    // Each undo must restore the exact byte, since the cases share one snapshot and the next one
    // starts from this document. The palette case flips red 45 to 44, and both give 11 in the
    // colour table, so a compare of the table alone would miss it.
    const struct {
        const char* what;
        std::function<void()> change, undo;
    } cases[] = {
        // One pixel in each quadrant, its corners among them.
        {"top-left", [] { PutPictureRow(0, (const uint8_t*)"\xAA", 1); },
         [] { uint8_t v = 0; PutPictureRow(0, &v, 1); }},
        {"top-right", [] { PutPicturePixel(0, 639, 1); }, [] { PutPicturePixel(0, 639, uint8_t(639 * 3)); }},
        {"bottom-left", [] { PutPicturePixel(399, 0, 0); }, [] { PutPicturePixel(399, 0, uint8_t(399)); }},
        {"bottom-right", [] { PutPicturePixel(399, 639, 0); },
         [] { PutPicturePixel(399, 639, uint8_t(639 * 3 + 399)); }},
        {"a colour of the table", [] { Video.dac[200][2] ^= 1; }, [] { Video.dac[200][2] ^= 1; }},
        {"a WorkingPalette byte the table does not show", [] { WorkingPalette[9].red ^= 1; },
         [] { WorkingPalette[9].red ^= 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_FALSE(DocumentEquals(snapshot));
        c.undo();
        EXPECT_TRUE(DocumentEquals(snapshot));
    }
    // Taken again, the snapshot is filled in place.
    const uint8_t* bytes = snapshot.data();
    // The pixel here was 5 * 3 + 5 = 20, so 77 is a real change that the second snapshot has to
    // pick up.
    PutPicturePixel(5, 5, 77);
    TakeSnapshot(snapshot);
    // The same address shows that a snapshot of the right size is reused and not allocated again.
    EXPECT_EQ(snapshot.data(), bytes);
    EXPECT_TRUE(DocumentEquals(snapshot));
}

TEST_F(DocumentTest, EachMarkTellsItsOwnChangeAndNoneBeforeItIsTakenOrOnceTheStoreIsFreed) {
    EXPECT_FALSE(DocumentChangedSince(MarkOnFile)) << "never marked";
    // Kept as a starting value because only the difference matters below, whatever the count was
    // before this test.
    const uint64_t marks = DocumentMarksOnFile();
    MarkDocument(MarkOnFile);
    EXPECT_EQ(DocumentMarksOnFile(), marks + 1);
    EXPECT_FALSE(DocumentChangedSince(MarkOnFile));
    PutPicturePixel(100, 100, 3);
    EXPECT_TRUE(DocumentChangedSince(MarkOnFile));
    EXPECT_FALSE(DocumentChangedSince(MarkInKeepFile)) << "the other mark was never taken";
    MarkDocument(MarkInKeepFile);
    EXPECT_EQ(DocumentMarksOnFile(), marks + 1) << "only marks on file are counted";
    EXPECT_FALSE(DocumentChangedSince(MarkInKeepFile));
    EXPECT_TRUE(DocumentChangedSince(MarkOnFile));
    EXPECT_EQ(DocumentAtMark(MarkInKeepFile)[size_t(100) * PictureWidth + 100], 3);
    // Forgetting a mark drops its copy, so there is nothing to compare with and the answer is "not
    // changed", although the picture does differ from what was marked.
    ForgetDocumentMark(MarkOnFile);
    EXPECT_FALSE(DocumentChangedSince(MarkOnFile));
    EXPECT_TRUE(DocumentAtMark(MarkOnFile).empty());
    PutPicturePixel(100, 100, 4);
    EXPECT_TRUE(DocumentChangedSince(MarkInKeepFile));
    // The mark in the keep file is still taken and has just reported a change; freeing the picture
    // must turn that answer to false.
    ResetPictureStore();
    EXPECT_FALSE(DocumentExists());
    EXPECT_FALSE(DocumentChangedSince(MarkInKeepFile)) << "no picture, nothing changed";
}

TEST_F(DocumentTest, EveryWriteToThePictureIsCountedAndNothingElse) {
    const struct {
        const char* what;
        std::function<void()> act;
        bool counted;
    } cases[] = {
        {"a pixel", [] { PutPicturePixel(1, 1, 9); }, true},
        {"a row", [] { PutPictureRow(2, (const uint8_t*)"ab", 2); }, true},
        {"the clearing outside a loaded picture", [] { ClearPictureOutside(10, 10); }, true},
        {"a pixel outside the picture", [] { ViewOrigin = {320, 200}; PutPicturePixel(300, 300, 9); }, false},
        {"a read", [] { GetPicturePixel(1, 1); }, false},
        {"a row read", [] { uint8_t row[4]; GetPictureRow(3, row, 4); }, false},
        {"a colour change (compared, not counted)", [] { Video.dac[1][1] ^= 1; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One case moves the view so that row 300 falls below the picture's last row, 399, and the
        // write is dropped. Without this reset the cases after it would run with the view still
        // moved.
        ViewOrigin = {0, 0};
        const uint64_t before = PictureWrites;
        c.act();
        // Only whether the count moved is checked, not by how much, so a row may count as one
        // write or as many.
        EXPECT_EQ(PictureWrites != before, c.counted);
    }
}
