// Takes the screenshots of docs/: runs the editor on the scripted host with
// a fixed script of mouse moves, clicks and keys, and writes the frames it
// composes, through the colour table, as PPM pictures.
// Built and run by docs/screenshots.sh.
#include <cstdio>
#include <string>
#include <vector>

#include "devices/pc.h"
#include "devices/script.h"
#include "editor/editor.h"

static std::string OutDir = ".";
static std::vector<ScriptStep> Steps;

static void SaveFrame(const std::string& name) {
    std::string path = OutDir + "/" + name + ".ppm";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    std::fprintf(out, "P6\n320 200\n255\n");
    for (int i = 0; i < 320 * 200; i++) {
        const uint8_t* entry = Video.dac[Video.frame[i]];
        for (int channel = 0; channel < 3; channel++) std::fputc((entry[channel] * 255 + 31) / 63, out);
    }
    std::fclose(out);
}

static void Wait(int steps) {
    for (int i = 0; i < steps; i++) Steps.push_back({});
}

static void Shot(const std::string& name) {
    ScriptStep step;
    step.before = [name] { SaveFrame(name); };
    Steps.push_back(step);
}

static void MoveTo(int x, int y, int buttons = 0) {
    ScriptStep step;
    step.x = x;
    step.y = y;
    step.buttons = buttons;
    Steps.push_back(step);
}

static void Key(uint16_t word) {
    ScriptStep step;
    step.keys = {word};
    Steps.push_back(step);
}

// Pointer onto the spot with no button (arms the button), a pass with the
// left button held, then release.
static void Click(int x, int y, int holdSteps = 1) {
    MoveTo(x, y);
    Wait(2);
    for (int i = 0; i < holdSteps; i++) MoveTo(x, y, ButtonLeftBit);
    MoveTo(x, y, 0);
    Wait(2);
}

static void Drag(const std::vector<std::pair<int, int>>& path) {
    MoveTo(path[0].first, path[0].second);
    Wait(1);
    for (auto [x, y] : path) MoveTo(x, y, ButtonLeftBit);
    MoveTo(path.back().first, path.back().second, 0);
    Wait(1);
}

// The colour panel keeps its scroll position while closed.
static int PanelScroll = 0;

// Colour panel open: scroll until a swatch shows the index, pick it, close.
static void PickColour(int index) {
    Click(35, 12);
    int scroll = PanelScroll;
    if (index < scroll) scroll = index;
    if (index > scroll + 7) scroll = index - 7;
    if (scroll > PanelScroll) Click(78, 187, scroll - PanelScroll);
    if (scroll < PanelScroll) Click(78, 9, PanelScroll - scroll);
    PanelScroll = scroll;
    Click(76, 16 + 20 * (index - scroll) + 10);
    Click(35, 12);
}

static void ChoosePen(int x, int y) {
    Click(16, 12);
    Click(x, y);
    Click(16, 12);
}

int main(int argc, char** argv) {
    if (argc > 1) OutDir = argv[1];
    // The start picture blinks: plain colours, then red and blue swapped.
    Wait(40);
    Shot("start");
    Wait(900);
    Shot("start-swapped");
    Key(0x0433);
    Wait(6);
    Shot("splash");
    Key(0x1C0D);
    MoveTo(40, 70);
    Wait(4);
    Shot("toolbar");
    Click(16, 12);
    MoveTo(78, 120);
    Wait(2);
    Shot("pen-panel");
    Click(16, 12);
    Click(35, 12);
    Click(78, 187, 40);
    PanelScroll = 40;
    MoveTo(76, 95);
    Wait(2);
    Shot("colour-panel");
    Click(35, 12);
    Click(16, 27);
    MoveTo(75, 140);
    Wait(2);
    Shot("zoom-panel");
    Click(16, 27);
    Click(33, 42);
    MoveTo(70, 100);
    Wait(2);
    Shot("rectangle-panel");
    Click(33, 42);

    // A small painting: sky, meadow, sun, a house and a few strokes.
    PickColour(78);
    Click(16, 12);
    Click(75, 192);
    Click(16, 12);
    PickColour(120);
    Click(33, 42);
    Click(85, 47);
    Key(0x1C0D);
    Click(1, 140);
    Click(319, 199);
    PickColour(44);
    ChoosePen(76, 33);
    for (int r = 16; r > 0; r -= 4) {
        std::vector<std::pair<int, int>> ring;
        for (int a = 0; a <= 64; a++) {
            static const int Sine[17] = {0, 6, 12, 18, 23, 27, 30, 32, 32, 32, 30, 27, 23, 18, 12, 6, 0};
            int q = a % 64, s = q < 32 ? Sine[q / 2] : -Sine[(q - 32) / 2];
            int c = (q + 16) % 64, co = c < 32 ? Sine[c / 2] : -Sine[(c - 32) / 2];
            ring.push_back({260 + co * r / 32, 40 + s * r / 32});
        }
        Drag(ring);
    }
    PickColour(40);
    Click(33, 42);
    Click(85, 47);
    Click(120, 110);
    Click(180, 150);
    PickColour(114);
    Click(33, 42);
    Click(64, 47);
    Click(140, 125);
    Click(156, 150);
    PickColour(6);
    Drag({{114, 110}, {130, 96}, {150, 80}, {170, 96}, {186, 110}});
    PickColour(31);
    ChoosePen(66, 13);
    Drag({{70, 60}, {80, 54}, {90, 52}, {100, 54}, {110, 60}});
    Drag({{190, 70}, {200, 64}, {210, 62}, {220, 64}, {230, 70}});
    // a tree: a trunk with the square pen, a crown sprayed on in two greens
    PickColour(114);
    ChoosePen(76, 33);
    Drag({{82, 150}, {82, 130}, {82, 110}});
    for (int colour : {120, 48}) {
        PickColour(colour);
        ChoosePen(76, 72);
        std::vector<std::pair<int, int>> zigzag;
        for (int i = 0; i < 40; i++) zigzag.push_back({(i % 2) ? 96 : 62, 74 + (i * 7) % 34});
        Drag(zigzag);
    }
    PickColour(44);
    ChoosePen(66, 24);
    for (int x = 60; x < 310; x += 23) Drag({{x, 180}, {x + 2, 176}, {x + 4, 180}});
    Key(0x1C0D);
    MoveTo(230, 160);
    Wait(3);
    Shot("painted");
    Key(0x011B);
    Wait(5);
    ScriptLoad(Steps);
    try {
        RunScripted([] { RunEditor(); });
    } catch (const ScriptExhausted& stop) {
        std::fprintf(stderr, "script ended early: %s\n", stop.what());
        return 1;
    }
    return 0;
}
