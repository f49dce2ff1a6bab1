// The programs' host: an SDL window when a display is available, headless
// otherwise. It only translates: the frame and colour table into the
// window's pixels, window events into the keyboard buffer and mouse state.
//
// SDL is loaded (dlopen) only when the display is first needed, so a
// program that never opens a window never loads a display library. Its
// procedures are reached through the table Sdl below.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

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

// --- SDL, loaded when the display is first needed ------------------------------

// The shared library of SDL 2 on Linux, by its stable name.
static const char* const SdlLibrary = "libSDL2-2.0.so.0";

// Every SDL procedure the host calls; Sdl.Name is SDL_Name once loaded.
#define SDL_PROCEDURES(X)                                                                          \
    X(Init) X(Quit) X(GetError) X(SetHint) X(GetHint) X(GetCurrentVideoDriver) X(CreateWindow)     \
    X(DestroyWindow) X(SetWindowMinimumSize) X(ShowWindow) X(HideWindow) X(GetWindowFlags)          \
    X(SetWindowFullscreen) X(GetWindowSize) X(GetWindowPosition) X(GetWindowSurface)               \
    X(UpdateWindowSurface) X(UpdateWindowSurfaceRects) X(CreateRenderer) X(DestroyRenderer)         \
    X(GetRendererInfo) X(GetRendererOutputSize) X(CreateTexture) X(DestroyTexture)                 \
    X(SetTextureScaleMode) X(UpdateTexture) X(SetRenderTarget) X(SetRenderDrawColor)               \
    X(RenderClear) X(RenderCopy) X(RenderPresent) X(GL_GetProcAddress) X(ShowCursor)               \
    X(StartTextInput) X(PumpEvents) X(PeepEvents) X(WaitEventTimeout) X(GetMouseState)             \
    X(GetGlobalMouseState) X(GetWindowWMInfo)

static struct {
#define SDL_POINTER(name) decltype(&SDL_##name) name;
    SDL_PROCEDURES(SDL_POINTER)
#undef SDL_POINTER
} Sdl;

// Loads SDL and finds its procedures: nullptr, or why it cannot be used.
static const char* LoadSdl() {
    static char reason[512];
    void* library = dlopen(SdlLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        std::snprintf(reason, sizeof reason, "%s", dlerror());
        return reason;
    }
#define SDL_FIND(name)                                                                 \
    Sdl.name = reinterpret_cast<decltype(Sdl.name)>(dlsym(library, "SDL_" #name));     \
    if (!Sdl.name) {                                                                   \
        std::snprintf(reason, sizeof reason, "%s has no SDL_%s", SdlLibrary, #name);   \
        return reason;                                                                 \
    }
    SDL_PROCEDURES(SDL_FIND)
#undef SDL_FIND
    return nullptr;
}

// --- the host's state -----------------------------------------------------------

static struct {
    const char* title;
    bool displayNamed;            // a display is named and has not failed
    bool probed;                  // the display was opened or found wanting
    bool videoUp;                 // SDL's video runs on a real display (else headless)
    SDL_Window* window;           // opened at the first graphics frame
    bool bySurface;               // drawn by the host into the window's surface, else by a renderer
    SDL_Renderer* renderer;
    SDL_Texture* frameTexture;    // the frame as converted, 320 x 200 or 640 x 400
    int frameWidth, frameHeight;  // of the frame texture, or of the frame on the surface
    SDL_Texture* scaledTexture;   // the frame enlarged by whole factors, nearest neighbour
    int scaledWidth, scaledHeight;
    SDL_Surface* surface;         // the window's surface last drawn into, its size
    int surfaceWidth, surfaceHeight;
    int plannedWidth, plannedHeight;  // the frame size of the surface's plans
    std::vector<ScaleStep> columns, rows;  // the plans of the surface's enlargement
    std::vector<uint32_t> lines;  // the enlargement's two rows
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
    // A signal's interruption sleeps on; any other failure (none is
    // expected for a valid moment) ends the sleep rather than spinning.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

static void SleepMilliseconds(int milliseconds) {
    if (milliseconds > 0) SleepUntil(Now() + uint64_t(milliseconds) * 1000000u);
}

static void StopOnHeapOverflow() { RunError(203); }

// --- the display lost --------------------------------------------------------

static void EndHost();

// The end when the display goes away under the program (the X server ended
// or restarted, the window's client killed, an ssh link dropped): as a
// signal that ends it, the exit work keeps what it keeps and says so, after
// one line naming the loss; then the program ends with exit code 1. Nothing
// of the display is touched again: the host forgets its window and SDL
// without closing them.
[[noreturn]] static void EndOnLostDisplay(const char* what) {
    host.videoUp = false;
    host.displayNamed = false;
    host.window = nullptr;
    host.renderer = nullptr;
    host.shown = false;
    std::fflush(stdout);
    std::fprintf(stderr, "%s: the display was lost (%s)\n", host.title ? host.title : "farbix", what);
    std::fflush(stderr);
    EndHost();   // the display forgotten: the exit work and the terminal alone
    std::fflush(nullptr);
    _exit(1);
}

// Xlib's handler of a broken connection, which must not return (Xlib ends
// the program when it does).
static int OnX11ConnectionLost(void*) { EndOnLostDisplay("X connection broken"); }

// Puts OnX11ConnectionLost in place of Xlib's own handler (and of any SDL
// set), in the libX11 that SDL has loaded.
static void WatchX11Connection() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!x11) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    auto setHandler = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"));
    if (setHandler) setHandler(OnX11ConnectionLost);
    dlclose(x11);   // SDL still holds it
}

// True when SDL's quit came from a broken Wayland connection (SDL tells
// that loss only by a quit): the display of the window has an error.
static bool WaylandConnectionBroken() {
    if (!host.window || std::strcmp(Sdl.GetCurrentVideoDriver(), "wayland") != 0) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (Sdl.GetWindowWMInfo(host.window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) return false;
    void* wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!wayland) return false;
    using GetError = int (*)(void*);
    auto getError = reinterpret_cast<GetError>(dlsym(wayland, "wl_display_get_error"));
    const bool broken = getError && getError(info.info.wl.display) != 0;
    dlclose(wayland);
    return broken;
}

static bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

void HostStart(const char* title) {
    host.title = title;
    std::set_new_handler(StopOnHeapOverflow);
    host.displayNamed = Named("DISPLAY") || Named("WAYLAND_DISPLAY");
    Mouse.present = 0;
}

// Opens the named display once: loads SDL and starts its video. A display
// that cannot be opened says why, and the program goes on headless.
static void OpenDisplay() {
    if (host.probed) return;
    host.probed = true;
    if (!host.displayNamed) return;
    const char* failure = LoadSdl();
    if (!failure) {
        // Ctrl+C in the terminal stops the program through the console's handler.
        Sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Only the kind of display that is named, so a failing one is not
        // followed by noisy attempts at the other.
        if (!Named("DISPLAY")) Sdl.SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        if (!Named("WAYLAND_DISPLAY")) Sdl.SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (Sdl.Init(SDL_INIT_VIDEO) == 0) {
            const char* driver = Sdl.GetCurrentVideoDriver();
            if (driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0)) {
                if (std::strcmp(driver, "x11") == 0) WatchX11Connection();
                host.videoUp = true;
                Mouse.present = 1;
                return;
            }
            failure = "its video driver shows no window";
            Sdl.Quit();
        } else {
            failure = Sdl.GetError();
        }
    }
    std::fprintf(stderr, "%s: no window (SDL: %s)\n", host.title ? host.title : "farbix", failure);
    host.displayNamed = false;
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
    if (host.frameTexture) Sdl.DestroyTexture(host.frameTexture);
    if (host.scaledTexture) Sdl.DestroyTexture(host.scaledTexture);
    host.frameTexture = host.scaledTexture = nullptr;
    host.frameWidth = host.frameHeight = host.scaledWidth = host.scaledHeight = 0;
    host.plannedWidth = host.plannedHeight = 0;
    host.surface = nullptr;
    ForgetConvertedFrame();
}

static void CloseWindow() {
    DropTextures();
    if (host.renderer) Sdl.DestroyRenderer(host.renderer);
    if (host.window) Sdl.DestroyWindow(host.window);
    host.renderer = nullptr;
    host.window = nullptr;
    host.shown = false;
}

// Gives up the window after a failure. A tool goes on headless with its
// keys from standard input; a program whose keys and mouse come from the
// window alone could only wait forever, so it ends.
static void FallBackToHeadless(const char* what) {
    const bool canGoOn = ConsoleInputTaken();
    std::fprintf(stderr, "%s: %s; %s\n", what, Sdl.GetError(),
                 canGoOn ? "going on without a window" : "cannot go on without a window");
    CloseWindow();
    Sdl.Quit();
    host.videoUp = false;
    host.displayNamed = false;
    Mouse.present = 0;
    if (!canGoOn) ExitProgram(1);
}

// True when OpenGL on this X display can only be Mesa's software
// rasterizer, told without loading OpenGL: software is asked for, or the X
// server offers none of the ways to a GPU (DRI3, DRI2, NVIDIA's GLX), as a
// virtual X server such as Xvfb does.
static bool OpenGlIsSoftwareOnX11() {
    const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (software && *software && std::strcmp(software, "0") != 0) return true;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return false;
    using OpenProcedure = void* (*)(const char*);
    using ListProcedure = char** (*)(void*, int*);
    using FreeProcedure = int (*)(char**);
    using CloseProcedure = int (*)(void*);
    auto openDisplay = reinterpret_cast<OpenProcedure>(dlsym(x11, "XOpenDisplay"));
    auto listExtensions = reinterpret_cast<ListProcedure>(dlsym(x11, "XListExtensions"));
    auto freeList = reinterpret_cast<FreeProcedure>(dlsym(x11, "XFreeExtensionList"));
    auto closeDisplay = reinterpret_cast<CloseProcedure>(dlsym(x11, "XCloseDisplay"));
    bool gpuReachable = true;  // when the server cannot be asked, the renderer is
    void* display = openDisplay && listExtensions && freeList && closeDisplay ? openDisplay(nullptr) : nullptr;
    if (display) {
        int count = 0;
        char** names = listExtensions(display, &count);
        gpuReachable = false;
        for (int i = 0; i < count; i++)
            if (std::strcmp(names[i], "DRI3") == 0 || std::strcmp(names[i], "DRI2") == 0 ||
                std::strcmp(names[i], "NV-GLX") == 0)
                gpuReachable = true;
        if (names) freeList(names);
        closeDisplay(display);
    }
    dlclose(x11);
    return !gpuReachable;
}

// True when the renderer draws through OpenGL on a software rasterizer.
static bool OnSoftwareOpenGL(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (Sdl.GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(Sdl.GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const char* name = reinterpret_cast<const char*>(getString(0x1F01));  // GL_RENDERER
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                    std::strstr(name, "Software"));
}

// The window's own surface as the host draws it: 32-bit pixels with red,
// green and blue where the converted frame has them. SDL backs it with the
// X server's shared memory once its framebuffer acceleration is off, with
// no OpenGL at all.
static bool SurfaceTakesFrames() {
    Sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = Sdl.GetWindowSurface(host.window);
    if (!surface) return false;
    const uint32_t format = surface->format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The window and how it is drawn. A GPU draws the frame through SDL's
// accelerated renderer. Where OpenGL is only a software rasterizer, the X
// window is drawn by the host itself: its surface in shared memory,
// enlarged into in one pass, only the rows that changed sent to the server.
// Where that cannot be, SDL's software renderer draws it.
static bool OpenWindow() {
    if (host.window) return true;
    OpenDisplay();
    if (!host.videoUp) return false;
    const bool rendererNamed = Sdl.GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    const bool onX11 = std::strcmp(Sdl.GetCurrentVideoDriver(), "x11") == 0;
    host.bySurface = onX11 && !rendererNamed && OpenGlIsSoftwareOnX11();
    host.window = Sdl.CreateWindow(host.title ? host.title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   DefaultWidth, DefaultHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!host.window) {
        FallBackToHeadless("window");
        return false;
    }
    Sdl.SetWindowMinimumSize(host.window, 320, 240);
    if (!host.bySurface) {
        host.renderer = Sdl.CreateRenderer(host.window, -1, SDL_RENDERER_TARGETTEXTURE);
        if (host.renderer && !rendererNamed && OnSoftwareOpenGL(host.renderer)) {
            Sdl.DestroyRenderer(host.renderer);
            host.renderer = nullptr;
            host.bySurface = onX11;
        }
    }
    if (host.bySurface && !SurfaceTakesFrames()) host.bySurface = false;
    if (!host.bySurface && !host.renderer)
        host.renderer = Sdl.CreateRenderer(host.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!host.bySurface && !host.renderer) {
        FallBackToHeadless("renderer");
        return false;
    }
    Sdl.ShowCursor(SDL_DISABLE);
    Sdl.StartTextInput();
    return true;
}

// Makes the textures fit the frame size and the window's drawn area.
static bool FitTextures(int frameWidth, int frameHeight, const SDL_Rect& drawn) {
    if (!host.frameTexture || host.frameWidth != frameWidth || host.frameHeight != frameHeight) {
        if (host.frameTexture) Sdl.DestroyTexture(host.frameTexture);
        if (host.scaledTexture) Sdl.DestroyTexture(host.scaledTexture);
        host.scaledTexture = nullptr;
        host.frameTexture = Sdl.CreateTexture(host.renderer, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_STREAMING, frameWidth, frameHeight);
        if (!host.frameTexture) {
            DropTextures();
            return false;
        }
        Sdl.SetTextureScaleMode(host.frameTexture, SDL_ScaleModeNearest);
        host.frameWidth = frameWidth;
        host.frameHeight = frameHeight;
    }
    const int across = WholeFactor(frameWidth, drawn.w), down = WholeFactor(frameHeight, drawn.h);
    if (!host.scaledTexture || host.scaledWidth != across * frameWidth || host.scaledHeight != down * frameHeight) {
        if (host.scaledTexture) Sdl.DestroyTexture(host.scaledTexture);
        host.scaledWidth = across * frameWidth;
        host.scaledHeight = down * frameHeight;
        host.scaledTexture = Sdl.CreateTexture(host.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                               host.scaledWidth, host.scaledHeight);
        if (!host.scaledTexture) return false;
        Sdl.SetTextureScaleMode(host.scaledTexture, SDL_ScaleModeLinear);
    }
    return true;
}

// Draws the frame texture into the window: whole factors first, then the
// smooth last step, so that every row comes out the same height.
static void RenderWindow() {
    if (!host.frameTexture) return;
    int outputWidth, outputHeight;
    if (Sdl.GetRendererOutputSize(host.renderer, &outputWidth, &outputHeight) != 0) return;
    SDL_Rect drawn = DrawnArea(outputWidth, outputHeight);
    if (!FitTextures(host.frameWidth, host.frameHeight, drawn)) return;
    Sdl.SetRenderTarget(host.renderer, host.scaledTexture);
    Sdl.RenderCopy(host.renderer, host.frameTexture, nullptr, nullptr);
    Sdl.SetRenderTarget(host.renderer, nullptr);
    Sdl.SetRenderDrawColor(host.renderer, 0, 0, 0, 255);
    Sdl.RenderClear(host.renderer);
    Sdl.RenderCopy(host.renderer, host.scaledTexture, nullptr, &drawn);
    Sdl.RenderPresent(host.renderer);
}

// Draws frame rows firstRow..lastRow into the window's surface (none when
// firstRow > lastRow) and sends what changed to the display, the whole
// surface when resend. A new surface (the window's size changed) or a new
// frame size is drawn whole, bars included.
static void DrawOnSurface(int firstRow, int lastRow, bool resend) {
    SDL_Surface* surface = Sdl.GetWindowSurface(host.window);
    if (!surface || surface->w < 1 || surface->h < 1) {
        FallBackToHeadless("window surface");
        return;
    }
    const SDL_Rect drawn = DrawnArea(surface->w, surface->h);
    const bool fresh = surface != host.surface || host.surfaceWidth != surface->w ||
                       host.surfaceHeight != surface->h || host.plannedWidth != host.frameWidth ||
                       host.plannedHeight != host.frameHeight;
    if (fresh) {
        host.columns.resize(size_t(drawn.w));
        host.rows.resize(size_t(drawn.h));
        host.lines.resize(2 * size_t(drawn.w));
        PlanScale(host.frameWidth, drawn.w, host.columns.data());
        PlanScale(host.frameHeight, drawn.h, host.rows.data());
        host.surface = surface;
        host.surfaceWidth = surface->w;
        host.surfaceHeight = surface->h;
        host.plannedWidth = host.frameWidth;
        host.plannedHeight = host.frameHeight;
        firstRow = 0;
        lastRow = host.frameHeight - 1;
        resend = true;
    }
    int first, last;
    DrawnRowsShowing(host.rows.data(), drawn.h, firstRow, lastRow, first, last);
    const size_t pitch = size_t(surface->pitch) / sizeof(uint32_t);
    uint32_t* pixels = static_cast<uint32_t*>(surface->pixels);
    if (fresh && (drawn.w != surface->w || drawn.h != surface->h))
        std::memset(pixels, 0, size_t(surface->pitch) * size_t(surface->h));  // the bars
    if (first <= last)
        ScaleRows(host.pixels, host.frameWidth, host.columns.data(), drawn.w, host.rows.data(), first, last,
                  pixels + size_t(drawn.y) * pitch + size_t(drawn.x), pitch, host.lines.data());
    if (resend) {
        Sdl.UpdateWindowSurface(host.window);
    } else if (first <= last) {
        const SDL_Rect band = {drawn.x, drawn.y + first, drawn.w, last - first + 1};
        Sdl.UpdateWindowSurfaceRects(host.window, &band, 1);
    }
}

// The surface's part of ShowDisplay: the rows that changed are drawn and
// sent; an exposed window is sent its surface again.
static void ShowOnSurface() {
    if (host.frameWidth == 0) ForgetConvertedFrame();
    int width, height, firstRow, lastRow;
    if (!ConvertChangedRows(host.pixels, width, height, firstRow, lastRow)) {
        firstRow = 1;
        lastRow = 0;
    } else if (width != host.frameWidth || height != host.frameHeight) {
        host.frameWidth = width;
        host.frameHeight = height;
    }
    if (!host.shown) {
        Sdl.ShowWindow(host.window);
        host.shown = true;
        host.needsRender = true;
    }
    if (host.frameWidth == 0) return;
    const bool resend = host.needsRender;
    host.needsRender = false;
    if (resend || firstRow <= lastRow) DrawOnSurface(firstRow, lastRow, resend);
}

// Shows the current display: text mode hides the window, a graphics mode
// opens it; the frame is converted and uploaded only when it changed.
static void ShowDisplay() {
    if (Video.mode != Mode13h && Video.mode != ModeVesa) {
        if (host.shown) {
            Sdl.HideWindow(host.window);
            host.shown = false;
        }
        return;
    }
    if (!OpenWindow()) return;
    if (host.bySurface) {
        ShowOnSurface();
        return;
    }
    if (!host.frameTexture) ForgetConvertedFrame();
    int width, height;
    if (ConvertFrameIfChanged(host.pixels, width, height)) {
        int outputWidth, outputHeight;
        Sdl.GetRendererOutputSize(host.renderer, &outputWidth, &outputHeight);
        if (!FitTextures(width, height, DrawnArea(outputWidth, outputHeight))) {
            ForgetConvertedFrame();
            return;
        }
        Sdl.UpdateTexture(host.frameTexture, nullptr, host.pixels, width * 4);
        host.needsRender = true;
    }
    if (!host.shown) {
        Sdl.ShowWindow(host.window);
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
    bool full = Sdl.GetWindowFlags(host.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    Sdl.SetWindowFullscreen(host.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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
        case SDL_QUIT:
            if (WaylandConnectionBroken()) EndOnLostDisplay("Wayland connection broken");
            ExitProgram(0);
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
            // A new size gives the window a new surface, to be drawn whole.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) host.surface = nullptr;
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
    uint32_t state = Sdl.GetMouseState(&wx, &wy);
    if (!host.pointerMoved) {
        // Until it moves, SDL does not know where the pointer stands: ask the display.
        int left, top;
        Sdl.GetGlobalMouseState(&wx, &wy);
        Sdl.GetWindowPosition(host.window, &left, &top);
        wx -= left;
        wy -= top;
    }
    Sdl.GetWindowSize(host.window, &w, &h);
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

// Takes every event that waits, then reads the mouse.
static void PumpNow(uint64_t now) {
    host.lastPump = now;
    SDL_Event event;
    Sdl.PumpEvents();
    while (Sdl.PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) TakeEvent(event);
    FlushPendingKey();
    if (host.window) ReadMouse();
}

void HostPump() {
    if (!host.videoUp) return;
    uint64_t now = Now();
    if (now - host.lastPump >= PumpPeriod) PumpNow(now);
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
    EndOnNotedSignal();
    if (host.displayNamed) {
        ShowDisplay();
        HostPump();
    }
    PaceFrame();
}

// A wait's present: the screen when a frame is due or the window needs it.
// False when a frame was shown too recently to show another yet.
static bool ShowWhenDue() {
    if (!host.displayNamed) return true;
    uint64_t now = Now();
    if (now < host.nextFrame && !host.needsRender) return false;
    ShowDisplay();
    host.nextFrame = now + FramePeriod;
    return true;
}

// Pumps after the sleep, so that the reads that follow a poll find fresh
// events without pumping again.
void HostIdle(int milliseconds) {
    EndOnNotedSignal();
    ShowWhenDue();
    SleepMilliseconds(milliseconds);
    HostPump();
}

uint64_t HostMilliseconds() { return Now() / 1000000u; }

// With a window on the screen the wait ends at its first event (SDL waits
// on the display's connection); without one it is a plain sleep. A frame
// not yet due ends it at the frame's moment, so a change made just after a
// present is shown in time. A signal does not cut SDL's wait short, so no
// wait is longer than SignalLatency: paint ends within that of a signal.
void HostIdleUntil(uint64_t moment) {
    constexpr uint64_t SignalLatency = 100 * 1000000u;
    EndOnNotedSignal();
    uint64_t until = moment * 1000000u;
    if (!ShowWhenDue() && host.nextFrame < until) until = host.nextFrame;
    const uint64_t now = Now();
    if (until > now + SignalLatency) until = now + SignalLatency;
    if (until > now) {
        if (host.window && host.shown) {
            SDL_Event event;
            if (Sdl.WaitEventTimeout(&event, int((until - now + 999999u) / 1000000u)) == 1) TakeEvent(event);
        } else {
            SleepUntil(until);
        }
    }
    if (host.videoUp) PumpNow(Now());
}

bool HostMayTakeTerminal() { return true; }

// The window's keyboard and pointer, while there is a display; headless
// has only standard input.
static bool DisplayUp() {
    OpenDisplay();
    return host.videoUp;
}

bool HostHasKeyboard() { return DisplayUp(); }

bool HostHasMouse() { return DisplayUp(); }

// The directories and files are the desktop's own: nothing to bring in or
// hand over.
void HostRefreshDirectory(const char*) {}
void HostPictureSaved(const char*) {}

// The window is shown and pumped first; standard input is then waited on
// instead of a sleep, shorter with a window so that its events stay fresh.
int HostWaitForKey(int (*readInput)(int waitMilliseconds)) {
    HostIdle(0);
    if (!readInput) {
        HostIdle(5);
        return -1;
    }
    return readInput(host.window ? 10 : 50);
}

// The exit work, then the terminal and the display given back.
static void EndHost() {
    RunExitWork();
    ConsoleRestore();
    if (host.videoUp) {
        CloseWindow();
        Sdl.Quit();
        host.videoUp = false;
    }
}

[[noreturn]] void ExitProgram(int code) {
    code = ExitCodeAfterWork(code);   // the exit work done here, so EndHost finds none
    EndHost();
    std::exit(ConsoleFinishOutput(code));
}

[[noreturn]] void ExitOnSignal(int signalNumber) {
    EndHost();
    std::fflush(stderr);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    std::_Exit(128 + signalNumber);  // a signal whose default action does not end the program
}
