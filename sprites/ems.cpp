// The expanded-memory page store over ordinary memory. The statuses are
// those a LIM manager gives for the same faults, so the report and stop of
// EmsCheck read as they would over the real manager.
#include "sprites/ems.h"

#include <cstdlib>
#include <string>

#include "devices/console.h"
#include "devices/host.h"

uint16_t EmsStatus = 0;
uint16_t EmsHandle = 0;
uint16_t EmsFrame = 0;
uint16_t EmsPageCount = 0;
uint8_t* EmsWindow = nullptr;
uint8_t EmsAvailable = 1;

// Manager statuses.
enum : uint16_t {
    StatusOk = 0,
    StatusBadHandle = 131,
    StatusTooManyPages = 135,
    StatusNoFreePages = 136,
    StatusZeroPages = 137,
    StatusLogicalOutOfRange = 138,
    StatusPhysicalOutOfRange = 139,
};

// This value is only reported in EmsFrame. Pages are reached through EmsWindow, which points into
// the store.
constexpr uint16_t EmulatedFrameSegment = 0xE000;
constexpr uint16_t EmulatedHandle = 1;

// The pages of the one handle, zeroed when reserved.
static struct {
    // Owned here and freed by FreeStore. Null means that nothing is open, which EmsMapPage and
    // EmsRelease report as a bad handle.
    uint8_t* pages;
    uint16_t pageCount;
} store = {};

// Status   text
static const struct {
    uint16_t status;
    const char* text;
} EmsMessages[] = {
    {128, "Wewnetrzny blad programu obslugi EMM"},
    {129, "Blad sprzetwny pamieci EMM"},
    {130, "Pamiec EMM zajeta"},
    {131, "Bledne dojscie EMM"},
    {132, "Niezdefiniowana funkcja"},
    {133, "Zbyt duzo otwartch dojsc EMM"},
    {134, "Blad odtworzenia lub zapamietania mapy"},
    {135, "Przydzielony obszar wiekszy niz cala pamiec EMM"},
    {137, "Nie mozna otworzyc dojscia EMM do 0 stron"},
    {139, "Bledna mapa; tylko strony 0-3 dostepne"},
    {140, "Brak miejsca na zapamietanie mapy"},
};

// Calling this with nothing open does no harm, as freeing null is allowed. EmsWindow points into
// the freed block, so it has to go too.
static void FreeStore() {
    std::free(store.pages);
    store.pages = nullptr;
    store.pageCount = 0;
    EmsWindow = nullptr;
}

bool EmsDetect() { return EmsAvailable != 0; }

// The old store is gone before the new size is judged, so a refused open leaves no pages behind.
void EmsOpen(uint16_t pages) {
    EmsFrame = EmulatedFrameSegment;
    EmsStatus = StatusOk;
    EmsCheck();

    EmsPageCount = pages;
    // One handle names the whole store: a second open replaces the first.
    FreeStore();
    if (pages == 0) {
        EmsStatus = StatusZeroPages;
    } else if (pages > EmsMaxPages) {
        EmsStatus = StatusNoFreePages;
    } else {
        // Zeroed memory makes a page that was never loaded read as index 0 throughout.
        store.pages = static_cast<uint8_t*>(std::calloc(pages, EmsPageBytes));
        if (store.pages) {
            store.pageCount = pages;
            EmsHandle = EmulatedHandle;
            EmsStatus = StatusOk;
        } else {
            EmsStatus = StatusNoFreePages;
        }
    }
    EmsCheck();
}

// The four physical pages are checked but not kept apart: each call moves the one EmsWindow, so a
// pointer to the page last mapped is all the caller has. Logical page 3 starts at byte 49152.
void EmsMapPage(uint16_t logicalPage, uint16_t physicalPage) {
    if (!store.pages)
        EmsStatus = StatusBadHandle;
    else if (physicalPage > 3)
        EmsStatus = StatusPhysicalOutOfRange;
    else if (logicalPage >= store.pageCount)
        EmsStatus = StatusLogicalOutOfRange;
    else
        EmsStatus = StatusOk;
    // A fault ends the program here, so the address below is formed only for a page inside the
    // store.
    EmsCheck();
    EmsWindow = store.pages + uint32_t(logicalPage) * EmsPageBytes;
}

void EmsRelease() {
    EmsStatus = store.pages ? StatusOk : StatusBadHandle;
    EmsCheck();
    FreeStore();
}

void EmsCheck() {
    // A failed reservation is set as 136, which has no row in the table. It is reported as 135,
    // and EmsStatus itself changes with it.
    if (EmsStatus == StatusNoFreePages) EmsStatus = StatusTooManyPages;
    if (EmsStatus == StatusOk) return;
    // This text stays for a status without a row, such as 138 for a logical page past the store.
    const char* text = "Nieznany blad";
    for (const auto& message : EmsMessages)
        if (message.status == EmsStatus) text = message.text;
    ConsoleWriteLine("Wystapil blad kod: " + std::to_string(EmsStatus) + "   : " + text);
    ExitProgram(0);
}

// Unlike EmsRelease, this checks no status, so it also works when nothing is open.
void ResetEms() {
    FreeStore();
    EmsStatus = 0;
    EmsHandle = 0;
    EmsFrame = 0;
    EmsPageCount = 0;
    EmsAvailable = 1;
}
