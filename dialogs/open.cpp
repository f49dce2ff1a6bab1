// The open dialog: a list of the picture directory chosen with the cursor
// keys, and the loading of the chosen BMP into the Picture and the palette.
#include "dialogs/open.h"

#include <dirent.h>
#include <unistd.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "canvas/compositor.h"
#include "canvas/picture.h"
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "dialogs/palettes.h"
#include "dialogs/rescue.h"
#include "dialogs/screen.h"
#include "canvas/lettering.h"
#include "editor/state.h"
#include "formats/bmp.h"

uint16_t SelectedRow = 0;
uint16_t ListTop = 0;

constexpr int FileEntryBytes = 15;   // length byte and the shown name
constexpr int ShownNameLength = 13;  // letters that fit the list box from x 16 to 120
constexpr int FirstRow = 3;          // entries 1 and 2 are the directory and its parent
constexpr int LastRow = 20;

// FileList: N entries of 15 bytes, each the shown name as a length-prefixed
// string; the whole names (longer than the box on Linux) are kept beside it.
static struct {
    std::unique_ptr<uint8_t[]> entries;
    std::vector<std::string> names;
    uint16_t count;
} FileList = {};

void RemoveLeftoverSaves() { RemoveLeftoverTempFiles(DosPath(PictureDir()), BmpTempPrefix); }

void ResetOpenDialog() {
    FileList.entries.reset();
    FileList.names.clear();
    FileList.count = 0;
}

// The picture directory's entries as the directory search gives them: the
// directory itself and its parent first, then every other entry (files,
// subdirectories, hidden ones) by name without regard to case. A missing
// directory gives none. The temporary file of a save being written (or of
// one that was killed) is not a picture to open and is never listed.
static std::vector<std::string> SearchPictureDir() {
    std::vector<std::string> names;
    DIR* directory = opendir(DosPath(PictureDir()).c_str());
    if (!directory) return names;
    const size_t tempPrefixLength = std::strlen(BmpTempPrefix);
    while (const dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name.compare(0, tempPrefixLength, BmpTempPrefix) == 0) continue;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = strcasecmp(a.c_str(), b.c_str());
        return order != 0 ? order < 0 : a < b;
    });
    names.insert(names.begin(), {".", ".."});
    return names;
}

// Dialog screen: fills, then texts.
static const ScreenFill OpenFills[] = {
    // x1   y1   x2   y2  colour
    {0, 0, 319, 199, 54},
    {5, 7, 125, 193, 33},
    {8, 10, 123, 190, 22},
};
static const ScreenText OpenTexts[] = {
    //  x    y  colour bg  text
    {160, 20, 67, 54, "Otworz"},
    {128, 62, 17, 54, "Aby Otworzyc ktoras   "},
    {128, 70, 17, 54, "bitmape nalezy wybrac ja"},
    {128, 78, 17, 54, "kursorami, a nastepnie"},
    {128, 86, 17, 54, "nacisnac klawisz ENTER"},
};

// The lines of each message page, on background 54.
struct MessageLine {
    int message;
    int16_t x, y;
    uint8_t colour;
    const char* text;
};
static const MessageLine MessageLines[] = {
    // message               x    y  colour text
    {FileMessageFormat, 20, 100, 32, "Error: Niewlasciwy format pliku !!!"},
    {FileMessageFormat, 10, 180, 29, "ESC = Aby wyjsc"},
    {FileMessageBits, 20, 100, 32, "Error: Farbix obsluguje tylko"},
    {FileMessageBits, 20, 108, 32, "8bit-owa palete kolorow !!!"},
    {FileMessageBits, 10, 180, 19, "ESC = Aby wyjsc"},
    {FileMessageWidth, 10, 100, 32, "Error: Niewlasciwa szerokosc obrazka!!"},
    {FileMessageWidth, 10, 108, 32, "Obslugiwane sa: x<=640."},
    {FileMessageWidth, 5, 180, 19, "ESC = Aby wyjsc"},
    {FileMessageHeight, 10, 100, 32, "Error: Niewlasciwa wysokosc obrazka!!"},
    {FileMessageHeight, 10, 108, 32, "Obslugiwane sa : y<=400."},
    {FileMessageHeight, 5, 180, 19, "ESC = Aby wyjsc"},
    {FileMessageUnreadable, 20, 100, 32, "Error: Nie mozna odczytac pliku !!!"},
    {FileMessageUnreadable, 10, 180, 29, "ESC = Aby wyjsc"},
    {FileMessageUnwritable, 20, 100, 32, "Error: Nie mozna zapisac pliku !!!"},
    {FileMessageUnwritable, 10, 180, 29, "ESC = Aby wyjsc"},
};

void ShowFileMessage(int message) {
    // The page covers the screen alone: what a dialog's pass drew into the
    // CursorLayer before it (the name box's marker and the mouse cursor) goes.
    std::memset(CursorLayer, 0, ScreenBytes);
    FillOverlayRect(0, 0, 319, 199, 54);
    for (const MessageLine& line : MessageLines)
        if (line.message == message) LetterIntoOverlay(line.x, line.y, line.colour, 54, line.text);
    ComposeFrame();
    WaitForKeyPress();
}

uint16_t DrawFileList(int16_t x, int16_t y, uint16_t top, uint16_t selected) {
    FillOverlayRect(10, 12, 120, 188, 27);
    uint16_t last = FileList.count < LastRow ? FileList.count : LastRow;
    for (uint16_t i = FirstRow; i <= last; i++) {
        uint32_t entry = uint32_t(top) + i;
        if (entry > FileList.count || !FileList.entries) break;
        const uint8_t* block = FileList.entries.get() + (entry - 1) * FileEntryBytes;
        std::string name(reinterpret_cast<const char*>(block + 1), block[0]);
        LetterIntoOverlay(x, int16_t(y + 8 * (i - FirstRow)), 31, i == selected ? 23 : 27, name);
    }
    return uint16_t(top + selected);
}

void OpenDialog() {
    SelectedRow = 0;
    ListTop = 0;
    ResetOpenDialog();

    HostRefreshDirectory(DosPath(PictureDir()).c_str());
    uint32_t found = uint32_t(SearchPictureDir().size());
    uint16_t count = found > 65535 ? 65535 : uint16_t(found);
    // The largest free block is whatever the heap can give at once.
    FileList.entries.reset(new (std::nothrow) uint8_t[size_t(FileEntryBytes) * (count ? count : 1)]);
    if (!FileList.entries) {
        ShutDown();
        ConsoleWriteLine("Fatal Error: Malo pamieci !!!!!");
        ExitProgram(0);
    }
    std::vector<std::string> names = SearchPictureDir();
    if (names.size() > count) names.resize(count);
    FileList.count = uint16_t(names.size());
    for (uint16_t k = 0; k < FileList.count; k++) {
        uint8_t* block = FileList.entries.get() + size_t(k) * FileEntryBytes;
        size_t shown = std::min<size_t>(names[k].size(), ShownNameLength);
        block[0] = uint8_t(shown);
        std::memcpy(block + 1, names[k].data(), shown);
    }
    FileList.names = std::move(names);

    SelectedRow = FirstRow;
    for (const ScreenFill& f : OpenFills) DrawFill(f);
    for (const ScreenText& t : OpenTexts) DrawText(t);
    FlushKeys();

    uint16_t n = FileList.count;
    do {
        uint16_t chosen = DrawFileList(16, 20, ListTop, SelectedRow);
        if (PeekKey(LastKey)) {
            FlushKeys();
            if (LastKey == KeyUp) {
                if (SelectedRow > FirstRow)
                    SelectedRow--;
                else if (ListTop > 0)
                    ListTop--;
            } else if (LastKey == KeyDown) {
                if (SelectedRow < LastRow && SelectedRow < n)
                    SelectedRow++;
                else if (n > LastRow && ListTop < n - LastRow)
                    ListTop++;
            } else if (LastKey == KeyEnter) {
                if (n >= FirstRow && chosen >= FirstRow && chosen <= n)
                    LoadBmp(PictureDir() + FileList.names[chosen - 1]);
            }
        }
        ComposeFrame();
    } while (LastKey != KeyEsc);

    LastKey = KeyEnter;
    ResetOpenDialog();
}

// Reads exactly count bytes at offset; false when the file is shorter or
// the read fails.
static bool ReadAt(FILE* file, uint64_t offset, uint8_t* buffer, size_t count) {
    int fd = fileno(file);
    while (count > 0) {
        if (offset > uint64_t(INT64_MAX)) return false;
        ssize_t got = pread(fd, buffer, count, off_t(offset));
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            return false;
        }
        buffer += got;
        offset += uint64_t(got);
        count -= size_t(got);
    }
    return true;
}

// The rows of the picture being opened: at most 640 x 400, rows of a width
// up to 640 padded to at most 640 bytes. One buffer for every open, so an
// open maps and touches no new memory.
static uint8_t LoadedRows[PictureBytes];

// Everything a good file gives: palette block and the rows, bottom row first.
struct LoadedBmp {
    uint32_t width, height, rowBytes;
    Palette palette;                   // as the file stores it, unused entries 0
    const uint8_t* rows;               // rowBytes x height in LoadedRows, not cleared
};

// Reads and checks the whole file; 0 when it can be shown, else the message.
static int ReadWholeBmp(const std::string& name, LoadedBmp& loaded) {
    FILE* file = DosOpenRead(name);
    if (!file) return FileMessageUnreadable;
    int result = 0;
    uint8_t bytes[BmpHeaderBytes];
    BmpHeader header = {};
    if (!ReadAt(file, 0, bytes, sizeof bytes)) {
        result = FileMessageUnreadable;
    } else {
        BmpHeaderFromBytes(bytes, header);
        result = BmpFirstFailedCheck(header, PictureWidth, PictureHeight);
        // A size of zero or below (a top-down file among them) cannot be shown.
        if (result == 0 && (header.biWidth <= 0 || header.biHeight <= 0)) result = FileMessageFormat;
    }
    // The palette and the rows stand where the header says: behind the
    // information header with as many entries as the file says it uses, and
    // at bfOffBits.
    BmpPlaces places = BmpPlacesOf(header, true, true);
    if (result == 0) {
        uint8_t paletteBytes[BmpPaletteBytes] = {};
        if (!ReadAt(file, places.palette, paletteBytes, 4 * places.paletteEntries))
            result = FileMessageUnreadable;
        BmpPaletteFromBytes(paletteBytes, loaded.palette);
    }
    if (result == 0) {
        loaded.width = uint32_t(header.biWidth) & 0xFFFF;
        loaded.height = uint32_t(header.biHeight) & 0xFFFF;
        loaded.rowBytes = loaded.width + BmpRowPadding(loaded.width);
        size_t size = size_t(loaded.rowBytes) * loaded.height;
        loaded.rows = LoadedRows;
        if (size > sizeof LoadedRows || !ReadAt(file, places.rows, LoadedRows, size))
            result = FileMessageUnreadable;
    }
    std::fclose(file);
    return result;
}

void LoadBmp(const std::string& name) {
    ViewOrigin = {0, 0};
    LoadedBmp loaded;
    int message = ReadWholeBmp(name, loaded);
    if (message != 0) {
        ShowFileMessage(message);
    } else {
        ClearPictureOutside(loaded.width, loaded.height);
        std::copy(loaded.palette, loaded.palette + 256, FilePalette);
        CopyColours(FilePalette, WorkingPalette);
        ApplyWorkingPalette();
        for (uint32_t k = 0; k < loaded.height; k++)
            PutPictureRow(loaded.height - 1 - k, loaded.rows + size_t(k) * loaded.rowBytes,
                          loaded.width);
        MarkPictureKept();
    }
    FlushKeys();
    LastKey = KeyEsc;
}
