// The programs' host: an SDL window when a display is available, headless
// otherwise. It only translates: the frame and colour table into the
// window's pixels, window events into the keyboard buffer and mouse state.
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/keymap.h"
#include "devices/pc.h"

constexpr int DefaultWidth = 960;               // 320 pixels 3 times as wide,
constexpr int DefaultHeight = 720;              // 200 rows 3.6 times as tall: 4:3
constexpr uint64_t FramePeriod = 1000000000 / 70;  // ns: the 70 Hz of mode 13h
constexpr uint64_t PumpPeriod = 500000;         // ns between two event pumps
constexpr uint64_t ShortestPress = 40000000;    // ns a button press reads as held at least

static struct {
    const char* title;
    bool videoUp;                 // SDL's video runs on a real display (else headless)
    SDL_Window* window;           // opened at the first graphics frame
    SDL_Renderer* renderer;
    SDL_Texture* frameTexture;    // the frame as converted, 320 x 200 or 640 x 400
    int frameWidth, frameHeight;
    SDL_Texture* scaledTexture;   // the frame enlarged by whole factors, nearest neighbour
    int scaledWidth, scaledHeight;
    bool shown;                   // the window is on the screen
    bool needsRender;             // the window must be drawn again (exposed, resized)
    uint64_t nextFrame;           // ns: the earliest moment of the next present
    uint64_t lastPump;            // ns: the last event pump
    uint64_t pressedAt[3];        // ns: the last press of left, right, middle
    int pendingUsage;             // key press whose typed text may still follow
    uint8_t pendingModifiers;
    bool hasPendingKey;
    bool pointerMoved;            // SDL has seen the pointer move over the window
    uint32_t pixels[VesaBytes];   // the converted frame
} host = {};

static uint64_t Now() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

static void SleepUntil(uint64_t moment) {
    struct timespec until = {time_t(moment / 1000000000u), long(moment % 1000000000u)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

static void SleepMilliseconds(int milliseconds) {
    if (milliseconds > 0) SleepUntil(Now() + uint64_t(milliseconds) * 1000000u);
}

static void StopOnHeapOverflow() { RunError(203); }

void HostStart(const char* title) {
    host.title = title;
    std::set_new_handler(StopOnHeapOverflow);
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 && *x11) || (wayland && *wayland)) {
        // Ctrl+C in the terminal stops the program through the console's handler.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Only the kind of display that is named, so a failing one is not
        // followed by noisy attempts at the other.
        if (!(x11 && *x11)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        if (!(wayland && *wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            const char* driver = SDL_GetCurrentVideoDriver();
            if (driver && (SDL_strcmp(driver, "x11") == 0 || SDL_strcmp(driver, "wayland") == 0)) {
                host.videoUp = true;
                Mouse.present = 1;
                return;
            }
            SDL_Quit();
        }
    }
    Mouse.present = 0;
}

// The part of a w x h area that shows the screen: the largest 4:3 rectangle,
// centred (bars only when the area is not 4:3 itself).
static SDL_Rect DrawnArea(int w, int h) {
    SDL_Rect area = {0, 0, w, h};
    if (int64_t(w) * 3 > int64_t(h) * 4) {
        area.w = h * 4 / 3;
        area.x = (w - area.w) / 2;
    } else {
        area.h = w * 3 / 4;
        area.y = (h - area.h) / 2;
    }
    if (area.w < 1) area.w = 1;
    if (area.h < 1) area.h = 1;
    return area;
}

static void DropTextures() {
    if (host.frameTexture) SDL_DestroyTexture(host.frameTexture);
    if (host.scaledTexture) SDL_DestroyTexture(host.scaledTexture);
    host.frameTexture = host.scaledTexture = nullptr;
    host.frameWidth = host.frameHeight = host.scaledWidth = host.scaledHeight = 0;
    ForgetConvertedFrame();
}

static void CloseWindow() {
    DropTextures();
    if (host.renderer) SDL_DestroyRenderer(host.renderer);
    if (host.window) SDL_DestroyWindow(host.window);
    host.renderer = nullptr;
    host.window = nullptr;
    host.shown = false;
}

// Gives up the window after a failure. A tool goes on headless with its
// keys from standard input; a program whose keys and mouse come from the
// window alone could only wait forever, so it ends.
static void FallBackToHeadless(const char* what) {
    const bool canGoOn = ConsoleInputTaken();
    std::fprintf(stderr, "%s: %s; %s\n", what, SDL_GetError(),
                 canGoOn ? "going on without a window" : "cannot go on without a window");
    CloseWindow();
    SDL_Quit();
    host.videoUp = false;
    Mouse.present = 0;
    if (!canGoOn) ExitProgram(1);
}

// True when the renderer draws through OpenGL on a software rasterizer (a
// display without a GPU, such as a virtual X server): SDL's own software
// renderer scales the frame there sooner, which keeps the cursor close
// behind the pointer.
static bool OnSoftwareOpenGL(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const char* name = reinterpret_cast<const char*>(getString(0x1F01));  // GL_RENDERER
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                    std::strstr(name, "Software"));
}

static bool OpenWindow() {
    if (host.window) return true;
    if (!host.videoUp) return false;
    host.window = SDL_CreateWindow(host.title ? host.title : "", SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, DefaultWidth, DefaultHeight,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!host.window) {
        FallBackToHeadless("window");
        return false;
    }
    SDL_SetWindowMinimumSize(host.window, 320, 240);
    host.renderer = SDL_CreateRenderer(host.window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (host.renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && OnSoftwareOpenGL(host.renderer)) {
        SDL_DestroyRenderer(host.renderer);
        host.renderer = nullptr;
    }
    if (!host.renderer)
        host.renderer = SDL_CreateRenderer(host.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!host.renderer) {
        FallBackToHeadless("renderer");
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    return true;
}

// Makes the textures fit the frame size and the window's drawn area.
static bool FitTextures(int frameWidth, int frameHeight, const SDL_Rect& drawn) {
    if (!host.frameTexture || host.frameWidth != frameWidth || host.frameHeight != frameHeight) {
        if (host.frameTexture) SDL_DestroyTexture(host.frameTexture);
        if (host.scaledTexture) SDL_DestroyTexture(host.scaledTexture);
        host.scaledTexture = nullptr;
        host.frameTexture = SDL_CreateTexture(host.renderer, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_STREAMING, frameWidth, frameHeight);
        if (!host.frameTexture) {
            DropTextures();
            return false;
        }
        SDL_SetTextureScaleMode(host.frameTexture, SDL_ScaleModeNearest);
        host.frameWidth = frameWidth;
        host.frameHeight = frameHeight;
    }
    int across = (drawn.w + frameWidth - 1) / frameWidth, down = (drawn.h + frameHeight - 1) / frameHeight;
    if (across < 1) across = 1;
    if (down < 1) down = 1;
    if (across > 8) across = 8;
    if (down > 8) down = 8;
    if (!host.scaledTexture || host.scaledWidth != across * frameWidth || host.scaledHeight != down * frameHeight) {
        if (host.scaledTexture) SDL_DestroyTexture(host.scaledTexture);
        host.scaledWidth = across * frameWidth;
        host.scaledHeight = down * frameHeight;
        host.scaledTexture = SDL_CreateTexture(host.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                               host.scaledWidth, host.scaledHeight);
        if (!host.scaledTexture) return false;
        SDL_SetTextureScaleMode(host.scaledTexture, SDL_ScaleModeLinear);
    }
    return true;
}

// Draws the frame texture into the window: whole factors first, then the
// smooth last step, so that every row comes out the same height.
static void RenderWindow() {
    if (!host.frameTexture) return;
    int outputWidth, outputHeight;
    if (SDL_GetRendererOutputSize(host.renderer, &outputWidth, &outputHeight) != 0) return;
    SDL_Rect drawn = DrawnArea(outputWidth, outputHeight);
    if (!FitTextures(host.frameWidth, host.frameHeight, drawn)) return;
    SDL_SetRenderTarget(host.renderer, host.scaledTexture);
    SDL_RenderCopy(host.renderer, host.frameTexture, nullptr, nullptr);
    SDL_SetRenderTarget(host.renderer, nullptr);
    SDL_SetRenderDrawColor(host.renderer, 0, 0, 0, 255);
    SDL_RenderClear(host.renderer);
    SDL_RenderCopy(host.renderer, host.scaledTexture, nullptr, &drawn);
    SDL_RenderPresent(host.renderer);
}

// Shows the current display: text mode hides the window, a graphics mode
// opens it; the frame is converted and uploaded only when it changed.
static void ShowDisplay() {
    if (Video.mode != Mode13h && Video.mode != ModeVesa) {
        if (host.shown) {
            SDL_HideWindow(host.window);
            host.shown = false;
        }
        return;
    }
    if (!OpenWindow()) return;
    if (!host.frameTexture) ForgetConvertedFrame();
    int width, height;
    if (ConvertFrameIfChanged(host.pixels, width, height)) {
        int outputWidth, outputHeight;
        SDL_GetRendererOutputSize(host.renderer, &outputWidth, &outputHeight);
        if (!FitTextures(width, height, DrawnArea(outputWidth, outputHeight))) {
            ForgetConvertedFrame();
            return;
        }
        SDL_UpdateTexture(host.frameTexture, nullptr, host.pixels, width * 4);
        host.needsRender = true;
    }
    if (!host.shown) {
        SDL_ShowWindow(host.window);
        host.shown = true;
        host.needsRender = true;
    }
    if (host.needsRender) {
        host.needsRender = false;
        RenderWindow();
    }
}

static uint8_t KeyModifiers(uint16_t sdlModifiers) {
    uint8_t modifiers = 0;
    if (sdlModifiers & KMOD_SHIFT) modifiers |= KeyShift;
    if (sdlModifiers & KMOD_CTRL) modifiers |= KeyCtrl;
    if (sdlModifiers & KMOD_LALT) modifiers |= KeyAlt;
    if (sdlModifiers & KMOD_NUM) modifiers |= KeyNumLock;
    return modifiers;
}

static void FlushPendingKey() {
    if (host.hasPendingKey) PushKey(KeyWordWithText(host.pendingUsage, host.pendingModifiers, nullptr));
    host.hasPendingKey = false;
}

static void ToggleFullScreen() {
    bool full = SDL_GetWindowFlags(host.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(host.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    host.needsRender = true;
}

// A key press waits until the end of its pump for the text the layout types
// with it; keys without text go into the buffer with the table's character.
static void TakeKeyPress(const SDL_KeyboardEvent& press) {
    FlushPendingKey();
    if (press.keysym.scancode == SDL_SCANCODE_F11) {
        if (!press.repeat && host.window) ToggleFullScreen();
        return;
    }
    uint8_t modifiers = KeyModifiers(press.keysym.mod);
    if (KeyWordForUsage(press.keysym.scancode, modifiers) == 0) return;
    host.pendingUsage = press.keysym.scancode;
    host.pendingModifiers = modifiers;
    host.hasPendingKey = true;
}

static void TakeText(const char* text) {
    if (host.hasPendingKey) {
        PushKey(KeyWordWithText(host.pendingUsage, host.pendingModifiers, text));
        host.hasPendingKey = false;
        return;
    }
    for (; *text; text++)
        if (uint8_t(*text) < 128) PushKey(KeyWordForCharacter(uint8_t(*text)));
}

static void TakeEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: ExitProgram(0);
        case SDL_KEYDOWN: TakeKeyPress(event.key); break;
        case SDL_TEXTINPUT: TakeText(event.text.text); break;
        case SDL_MOUSEMOTION: host.pointerMoved = true; break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) host.pressedAt[0] = Now();
            if (event.button.button == SDL_BUTTON_RIGHT) host.pressedAt[1] = Now();
            if (event.button.button == SDL_BUTTON_MIDDLE) host.pressedAt[2] = Now();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) ExitProgram(0);
            host.needsRender = true;
            break;
        case SDL_RENDER_TARGETS_RESET:  // the enlargement is redrawn at every render anyway
            host.needsRender = true;
            break;
        case SDL_RENDER_DEVICE_RESET:
            DropTextures();
            host.needsRender = true;
            break;
        default: break;
    }
}

// The pointer as it is now, in screen pixels of the drawn area.
static void ReadMouse() {
    int wx, wy, w, h;
    uint32_t state = SDL_GetMouseState(&wx, &wy);
    if (!host.pointerMoved) {
        // Until it moves, SDL does not know where the pointer stands: ask the display.
        int left, top;
        SDL_GetGlobalMouseState(&wx, &wy);
        SDL_GetWindowPosition(host.window, &left, &top);
        wx -= left;
        wy -= top;
    }
    SDL_GetWindowSize(host.window, &w, &h);
    SDL_Rect drawn = DrawnArea(w, h);
    int x = int(int64_t(wx - drawn.x) * ScreenWidth / drawn.w);
    int y = int(int64_t(wy - drawn.y) * ScreenHeight / drawn.h);
    Mouse.x = uint16_t(x < 0 ? 0 : x > ScreenWidth - 1 ? ScreenWidth - 1 : x);
    Mouse.y = uint16_t(y < 0 ? 0 : y > ScreenHeight - 1 ? ScreenHeight - 1 : y);
    // A click shorter than a frame still reads as held for a moment.
    uint64_t now = Now();
    uint8_t buttons = 0;
    if ((state & SDL_BUTTON_LMASK) || now - host.pressedAt[0] < ShortestPress) buttons |= ButtonLeftBit;
    if ((state & SDL_BUTTON_RMASK) || now - host.pressedAt[1] < ShortestPress) buttons |= ButtonRightBit;
    if ((state & SDL_BUTTON_MMASK) || now - host.pressedAt[2] < ShortestPress) buttons |= ButtonMiddleBit;
    Mouse.buttons = buttons;
}

void HostPump() {
    if (!host.videoUp) return;
    uint64_t now = Now();
    if (now - host.lastPump < PumpPeriod) return;
    host.lastPump = now;
    SDL_Event event;
    SDL_PumpEvents();
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) TakeEvent(event);
    FlushPendingKey();
    if (host.window) ReadMouse();
}

// Sleeps to the next frame's moment, then sets the one after it.
static void PaceFrame() {
    uint64_t now = Now();
    if (host.nextFrame > now) {
        SleepUntil(host.nextFrame);
        now = host.nextFrame;
    }
    host.nextFrame = now + FramePeriod;
}

void HostPresent() {
    if (host.videoUp) {
        ShowDisplay();
        HostPump();
    }
    PaceFrame();
}

// Pumps after the sleep, so that the reads that follow a poll find fresh
// events without pumping again.
void HostIdle(int milliseconds) {
    if (host.videoUp) {
        uint64_t now = Now();
        if (now >= host.nextFrame || host.needsRender) {
            ShowDisplay();
            host.nextFrame = now + FramePeriod;
        }
    }
    SleepMilliseconds(milliseconds);
    HostPump();
}

bool HostMayTakeTerminal() { return true; }

// The window's keyboard, while there is one; headless has only standard input.
bool HostHasKeyboard() { return host.videoUp; }

// The window is shown and pumped first; standard input is then waited on
// instead of a sleep, shorter with a window so that its events stay fresh.
int HostWaitForKey(int (*readInput)(int waitMilliseconds)) {
    HostIdle(0);
    if (!readInput) {
        HostIdle(5);
        return -1;
    }
    return readInput(host.videoUp ? 10 : 50);
}

[[noreturn]] void ExitProgram(int code) {
    ConsoleRestore();
    if (host.videoUp) {
        CloseWindow();
        SDL_Quit();
        host.videoUp = false;
    }
    std::exit(code);
}
