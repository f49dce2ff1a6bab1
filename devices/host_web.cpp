// The browser build's host: the emulated PC on a page. It only translates,
// as the window host does: the frame and colour table into the pixels of
// one canvas, the page's mouse and key events into the mouse state and the
// keyboard buffer (through the same key map as the window). Every wait
// sleeps in the browser (emscripten_sleep under ASYNCIFY), so the page draws
// and takes its events while the program's own loops run unchanged.
//
// The page (web/page.js) gives the host its few hooks on Module.farbix:
// showFrame, showText, frameShown, ended, toggleFullScreen, keysForPage;
// the pictures' store (web/pictures.js) its own on Module.pictures:
// refresh and saved.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/keymap.h"
#include "devices/pc.h"

constexpr double FramePeriod = 1000.0 / 70;  // ms: the 70 Hz of mode 13h
constexpr double ShortestPress = 40;         // ms a button press reads as held at least
constexpr double ShortestSleep = 4;          // ms: browsers stretch shorter timers to about this

static struct {
    bool graphicsShown;           // the canvas shows a graphics frame (else the text screen)
    double nextFrame;             // ms: the earliest moment of the next present
    double wakeAt;                // ms: where the waits' sleeps have got to
    double lastSleep;             // ms: the last time the page had its turn
    double busy;                  // ms the program has run between its sleeps
    double pressedAt[3];          // ms: the last press of left, right, middle
    uint8_t held;                 // buttons pressed over the canvas and not let go
    bool pointerSeen;             // the pointer has moved or pressed on the page
    double clientX, clientY;      // the pointer in the page's CSS pixels
    bool fingerDown;              // a finger is on the canvas
    long finger;                  // which finger (the browser's identifier)
    int fingerPress;              // its press: FingerPressGiven, or owed (see ReadMouse)
    uint8_t fingerButton;         // the button it holds: left, right once a second finger came
    unsigned fingerPresents;      // presents when the owed press's position was read
    unsigned presents;            // every present, text screens too
    bool leftAlt;                 // the left Alt key is down (right Alt is AltGr)
    unsigned frames;              // frames brought to the canvas
    uint32_t pixels[VesaBytes];   // the converted frame, RGBA bytes
} host = {};

// --- the page's hooks --------------------------------------------------------

EM_JS(void, WebShowFrame, (const uint32_t* pixels, int width, int height), {
    const page = Module["farbix"];
    if (page && page.showFrame) page.showFrame(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
EM_JS(void, WebShowText, (), {
    const page = Module["farbix"];
    if (page && page.showText) page.showText();
});
EM_JS(void, WebFrameShown, (unsigned count, double busy), {
    const page = Module["farbix"];
    if (page && page.frameShown) page.frameShown(count, busy);
});
EM_JS(void, WebEnded, (int code), {
    const page = Module["farbix"];
    if (page && page.ended) page.ended(code);
});
EM_JS(void, WebToggleFullScreen, (), {
    const page = Module["farbix"];
    if (page && page.toggleFullScreen) page.toggleFullScreen();
});
// True while the focus is on one of the page's own controls, whose keys
// are the page's.
EM_JS(int, WebKeysForPage, (), {
    const page = Module["farbix"];
    return page && page.keysForPage && page.keysForPage() ? 1 : 0;
});
// The canvas's place on the page: left, top, width, height in CSS pixels.
EM_JS(void, WebCanvasRect, (double* rect), {
    const canvas = document.getElementById("canvas");
    const box = canvas ? canvas.getBoundingClientRect() : {left : 0, top : 0, width : 0, height : 0};
    HEAPF64[rect >> 3] = box.left;
    HEAPF64[(rect >> 3) + 1] = box.top;
    HEAPF64[(rect >> 3) + 2] = box.width;
    HEAPF64[(rect >> 3) + 3] = box.height;
});

// The pictures' directory and the browser's storage (web/pictures.js):
// the pictures other tabs stored are brought in before a listing, the
// program waiting (ASYNCIFY) until they are; a saved picture is offered as
// a download.
EM_ASYNC_JS(void, WebRefreshDirectory, (const char* path), {
    const pictures = Module["pictures"];
    if (pictures && pictures.refresh) await pictures.refresh(UTF8ToString(path));
});
EM_JS(void, WebPictureSaved, (const char* path), {
    const pictures = Module["pictures"];
    if (pictures && pictures.saved) pictures.saved(UTF8ToString(path));
});

static double Now() { return emscripten_get_now(); }

// Runs a wait that gives the page its turn (the program's stack put aside
// until it ends): its time is the page's, not the program's.
template <typename Wait>
static void PageTurn(Wait wait) {
    host.busy += Now() - host.lastSleep;
    wait();
    host.lastSleep = Now();
}

// Gives the page its turn for about the given milliseconds: the browser
// draws and runs the event callbacks below.
static void Sleep(double milliseconds) {
    PageTurn([milliseconds] { emscripten_sleep(milliseconds > 0 ? unsigned(milliseconds + 0.5) : 0); });
}

// --- the frame ---------------------------------------------------------------

// Shows the current display: a graphics mode's frame on the canvas when it
// changed, the text screen when the display is in text mode.
static void ShowDisplay() {
    host.presents++;
    if (Video.mode != Mode13h && Video.mode != ModeVesa) {
        if (host.graphicsShown) {
            WebShowText();
            host.graphicsShown = false;
            ForgetConvertedFrame();
        }
        return;
    }
    int width, height;
    if (ConvertFrameIfChanged(host.pixels, width, height)) {
        // XRGB words into the canvas's R, G, B, A bytes.
        for (int i = 0; i < width * height; i++) {
            uint32_t p = host.pixels[i];
            host.pixels[i] = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
        }
        WebShowFrame(host.pixels, width, height);
        host.graphicsShown = true;
    }
    WebFrameShown(++host.frames, host.busy);
}

// --- input -------------------------------------------------------------------

static void TakePointer(const EmscriptenMouseEvent& event) {
    host.clientX = double(event.clientX);
    host.clientY = double(event.clientY);
    host.pointerSeen = true;
}

static uint8_t ButtonBit(unsigned short button) {
    return button == 0 ? ButtonLeftBit : button == 2 ? ButtonRightBit : button == 1 ? ButtonMiddleBit : 0;
}

static EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* event, void*) {
    TakePointer(*event);
    uint8_t bit = ButtonBit(event->button);
    host.held |= bit;
    if (bit == ButtonLeftBit) host.pressedAt[0] = Now();
    if (bit == ButtonRightBit) host.pressedAt[1] = Now();
    if (bit == ButtonMiddleBit) host.pressedAt[2] = Now();
    EM_ASM(document.getElementById("canvas").focus(););
    return EM_TRUE;  // no text selection, no middle-button scrolling
}

// Moves and releases anywhere on the page count, so a stroke that leaves
// the canvas goes on at its edge and a release outside it is seen.
static EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* event, void*) {
    TakePointer(*event);
    // A release the page never saw; a finger's press is not the mouse's.
    host.held &= uint8_t(event->buttons | (host.fingerDown ? host.fingerButton : 0));
    return EM_FALSE;
}

static EM_BOOL OnMouseUp(int, const EmscriptenMouseEvent* event, void*) {
    TakePointer(*event);
    host.held &= uint8_t(~ButtonBit(event->button));
    return EM_FALSE;
}

// A finger is the left button: it presses where it touches the canvas,
// moves the pointer as it slides (off the canvas too, like the mouse) and
// lets go when it lifts. Only the first finger down moves the pointer; a
// second one makes its press the right button's (two fingers on a scroll
// arrow scroll the view), until the first lifts. Taking the
// touch on the canvas (touchstart) keeps the browser from making mouse
// events of it; the canvas's touch-action keeps it from scrolling or
// zooming. The press itself is given by ReadMouse once the pointer has
// been shown where the finger came down.
enum { FingerPressGiven, FingerPressOwed, FingerPressPlaced };
static void TakeFinger(const EmscriptenTouchPoint& point) {
    host.clientX = double(point.clientX);
    host.clientY = double(point.clientY);
    host.pointerSeen = true;
}

static EM_BOOL OnTouchStart(int, const EmscriptenTouchEvent* event, void*) {
    for (int i = 0; i < event->numTouches; i++) {
        const EmscriptenTouchPoint& point = event->touches[i];
        if (!point.isChanged) continue;
        if (host.fingerDown) {
            if (point.identifier == host.finger || host.fingerButton == ButtonRightBit) continue;
            // A second finger: the press becomes the right button's, given
            // after the next present like any finger's.
            host.held &= uint8_t(~host.fingerButton);
            host.pressedAt[0] = -ShortestPress;
            host.fingerButton = ButtonRightBit;
            host.fingerPress = FingerPressPlaced;
            host.fingerPresents = host.presents;
            continue;
        }
        host.fingerDown = true;
        host.fingerButton = ButtonLeftBit;
        host.finger = point.identifier;
        host.fingerPress = FingerPressOwed;
        TakeFinger(point);
        EM_ASM(document.getElementById("canvas").focus(););
    }
    return EM_TRUE;
}

static EM_BOOL OnTouchMove(int, const EmscriptenTouchEvent* event, void*) {
    for (int i = 0; i < event->numTouches; i++)
        if (host.fingerDown && event->touches[i].identifier == host.finger) TakeFinger(event->touches[i]);
    return EM_FALSE;  // nothing to prevent: the canvas's touch-action keeps the page still
}

// Lifted or taken away by the browser (touchcancel) alike.
static EM_BOOL OnTouchEnd(int, const EmscriptenTouchEvent* event, void*) {
    for (int i = 0; i < event->numTouches; i++) {
        const EmscriptenTouchPoint& point = event->touches[i];
        if (!host.fingerDown || !point.isChanged || point.identifier != host.finger) continue;
        TakeFinger(point);
        host.fingerDown = false;
        host.held &= uint8_t(~host.fingerButton);
    }
    return EM_FALSE;
}

static EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
    host.fingerDown = false;
    host.fingerPress = FingerPressGiven;
    host.held = 0;
    host.leftAlt = false;
    return EM_FALSE;
}

// The keys the page leaves to the browser while the program runs: reload,
// the developer tools, the tab and window keys, history, zoom, and Tab,
// which moves the focus from the canvas to the page's buttons.
static const struct {
    uint8_t usage;
    uint8_t modifiers;  // KeyCtrl, KeyAlt, KeyShift exactly as held; 0xFF for any
} BrowserKeys[] = {
    {62, 0xFF},            // F5: reload, with any modifiers
    {69, 0xFF},            // F12: developer tools
    {43, 0},               // Tab
    {43, KeyShift},        // Shift+Tab
    {21, KeyCtrl},         // Ctrl+R: reload
    {21, KeyCtrl | KeyShift},
    {12, KeyCtrl | KeyShift},  // Ctrl+Shift+I, J, C: developer tools
    {13, KeyCtrl | KeyShift},
    {6, KeyCtrl | KeyShift},
    {26, KeyCtrl},         // Ctrl+W, T, N, L, Q: tab, window, address bar, quit
    {23, KeyCtrl},
    {17, KeyCtrl},
    {15, KeyCtrl},
    {20, KeyCtrl},
    {43, KeyCtrl},         // Ctrl+Tab, Ctrl+Page Up/Down: the next tab
    {43, KeyCtrl | KeyShift},
    {75, KeyCtrl},
    {78, KeyCtrl},
    {46, KeyCtrl},         // Ctrl+=, Ctrl+-, Ctrl+0: zoom
    {45, KeyCtrl},
    {39, KeyCtrl},
    {80, KeyAlt},          // Alt+Left, Alt+Right: history
    {79, KeyAlt},
    {61, KeyAlt},          // Alt+F4
};

static bool BrowserKey(int usage, uint8_t modifiers) {
    const uint8_t held = modifiers & (KeyShift | KeyCtrl | KeyAlt);
    for (const auto& key : BrowserKeys)
        if (key.usage == usage && (key.modifiers == 0xFF || key.modifiers == held)) return true;
    return false;
}

static EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    if (std::strcmp(event->code, "AltLeft") == 0) host.leftAlt = true;
    if (!event->altKey) host.leftAlt = false;
    if (WebKeysForPage() || event->metaKey) return EM_FALSE;
    const int usage = UsageForKeyCode(event->code);
    if (usage == 68) {  // F11: full screen, as in the window; never the program's
        if (!event->repeat) WebToggleFullScreen();
        return EM_TRUE;
    }
    uint8_t modifiers = 0;
    if (event->shiftKey) modifiers |= KeyShift;
    if (event->ctrlKey) modifiers |= KeyCtrl;
    if (event->altKey && host.leftAlt) modifiers |= KeyAlt;
    // The keypad's keys name their digit with Num Lock on, their movement without.
    const bool oneCharacter = event->key[0] != 0 && event->key[1] == 0;
    if (oneCharacter) modifiers |= KeyNumLock;
    if (BrowserKey(usage, modifiers)) return EM_FALSE;
    uint16_t word = KeyWordWithText(usage, modifiers, event->key);
    // A key the table has no row for still types its character.
    if (word == 0 && usage == 0 && oneCharacter && uint8_t(event->key[0]) < 128 && !(modifiers & (KeyCtrl | KeyAlt)))
        word = KeyWordForCharacter(uint8_t(event->key[0]));
    if (word == 0) return EM_FALSE;
    PushKey(word);
    return EM_TRUE;
}

static EM_BOOL OnKeyUp(int, const EmscriptenKeyboardEvent* event, void*) {
    if (std::strcmp(event->code, "AltLeft") == 0) host.leftAlt = false;
    return EM_FALSE;
}

// The pointer as it is now, in screen pixels of the canvas (320 x 200
// whatever the canvas's size, as in the window).
static void ReadMouse() {
    double rect[4];
    WebCanvasRect(rect);
    if (host.pointerSeen && rect[2] >= 1 && rect[3] >= 1) {
        int x = int((host.clientX - rect[0]) * ScreenWidth / rect[2]);
        int y = int((host.clientY - rect[1]) * ScreenHeight / rect[3]);
        if (host.clientX < rect[0]) x = 0;
        if (host.clientY < rect[1]) y = 0;
        Mouse.x = uint16_t(x < 0 ? 0 : x > ScreenWidth - 1 ? ScreenWidth - 1 : x);
        Mouse.y = uint16_t(y < 0 ? 0 : y > ScreenHeight - 1 ? ScreenHeight - 1 : y);
    }
    // A finger's press comes a present after the pointer was read where it
    // touched: the editor, like a hand on a mouse, takes a press where its
    // cursor already stands. A tap lifted before that is still a press.
    const double now = Now();
    if (host.fingerPress == FingerPressOwed) {
        host.fingerPress = FingerPressPlaced;
        host.fingerPresents = host.presents;
    } else if (host.fingerPress == FingerPressPlaced && host.presents != host.fingerPresents) {
        host.fingerPress = FingerPressGiven;
        host.pressedAt[host.fingerButton == ButtonRightBit ? 1 : 0] = now;
        if (host.fingerDown) host.held |= host.fingerButton;
    }
    // A click shorter than a frame still reads as held for a moment.
    uint8_t buttons = host.held;
    if (now - host.pressedAt[0] < ShortestPress) buttons |= ButtonLeftBit;
    if (now - host.pressedAt[1] < ShortestPress) buttons |= ButtonRightBit;
    if (now - host.pressedAt[2] < ShortestPress) buttons |= ButtonMiddleBit;
    Mouse.buttons = buttons;
}

// --- the host's procedures ---------------------------------------------------

static void StopOnHeapOverflow() { RunError(203); }

void HostStart(const char*) {
    host.lastSleep = Now();
    std::set_new_handler(StopOnHeapOverflow);
    // The runtime starts with a umask that takes every permission away, so
    // a saved picture could not be read again: the usual one of a desktop.
    umask(022);
    host.pressedAt[0] = host.pressedAt[1] = host.pressedAt[2] = -ShortestPress;
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_FALSE, OnMouseDown);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnMouseMove);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnMouseUp);
    emscripten_set_touchstart_callback("#canvas", nullptr, EM_FALSE, OnTouchStart);
    emscripten_set_touchmove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnTouchMove);
    emscripten_set_touchend_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnTouchEnd);
    emscripten_set_touchcancel_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnTouchEnd);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnBlur);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnKeyDown);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnKeyUp);
    Mouse.present = 1;
}

// The events themselves came in while the program slept; this only reads
// what they left.
void HostPump() { ReadMouse(); }

void HostPresent() {
    EndOnNotedSignal();
    ShowDisplay();
    HostPump();
    double now = Now();
    if (host.nextFrame > now) {
        Sleep(host.nextFrame - now);
        now = host.nextFrame;
    } else {
        Sleep(0);  // the page's turn in every frame, however slow the frame was
    }
    host.nextFrame = now + FramePeriod;
}

// The waits show the screen once a frame at most; the time of the poll.
static double ShowWhenDue() {
    double now = Now();
    if (now >= host.nextFrame) {
        ShowDisplay();
        host.nextFrame = now + FramePeriod;
    }
    return now;
}

// The waits' sleeps run on a clock of their own: sleeps shorter than the
// browser's shortest timer add up and are slept together, so a loop of 1 ms
// delays takes 1 ms a round on the whole, as on the desktop, and still gives
// the page its turn at least once a frame.
void HostIdle(int milliseconds) {
    EndOnNotedSignal();
    double now = ShowWhenDue();
    if (host.wakeAt < now) host.wakeAt = now;
    host.wakeAt += milliseconds;
    if (host.wakeAt - now >= ShortestSleep || now - host.lastSleep >= FramePeriod) Sleep(host.wakeAt - now);
    HostPump();
}

// A page has no terminal; its keys are the page's.
bool HostMayTakeTerminal() { return false; }
bool HostHasKeyboard() { return true; }

// The page's pointer is always there.
bool HostHasMouse() { return true; }

uint64_t HostMilliseconds() { return uint64_t(Now()); }

// The wait for the storage is the page's time, not the program's.
void HostRefreshDirectory(const char* linuxPath) {
    PageTurn([linuxPath] { WebRefreshDirectory(linuxPath); });
}

void HostPictureSaved(const char* linuxPath) { WebPictureSaved(linuxPath); }

// Sleeps towards the moment a frame at a time at most, so the page's
// callbacks run and a key comes in; the caller polls again until then.
void HostIdleUntil(uint64_t moment) {
    EndOnNotedSignal();
    double now = ShowWhenDue();
    double wait = double(moment) - now;
    if (wait > FramePeriod) wait = FramePeriod;
    Sleep(wait > 0 ? wait : 0);
    HostPump();
}

int HostWaitForKey(int (*readInput)(int waitMilliseconds)) {
    HostIdle(0);
    int key = readInput ? readInput(0) : -1;
    if (key == -1) HostIdle(5);
    return key;
}

// The page is told, and offers to start again; the browser's storage took
// each file of pho/ as it was written.
// A page gets no signals; should one be noted, the program ends as a
// process ended by it reports it.
[[noreturn]] void ExitOnSignal(int signalNumber) { ExitProgram(128 + signalNumber); }

[[noreturn]] void ExitProgram(int code) {
    code = ExitCodeAfterWork(code);
    ConsoleRestore();
    emscripten_html5_remove_all_event_listeners();
    WebEnded(code);
    std::exit(code);
}
