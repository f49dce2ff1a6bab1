// The cubic plot demo.
#include "plot/plot.h"

#include <cstring>

#include "devices/console.h"
#include "devices/host.h"
#include "devices/pc.h"

uint8_t PlotGrid[PlotSide * PlotSide] = {};

void ResetPlot() { std::memset(PlotGrid, 0, sizeof PlotGrid); }

static bool InGrid(int x, int y) {
    return x >= -PlotRange && x <= PlotRange && y >= -PlotRange && y <= PlotRange;
}

// The range check comes first because the index alone would not show a bad point: (0, 101) would
// land on the first cell of the next column.
uint8_t PlotCell(int x, int y) {
    return InGrid(x, y) ? PlotGrid[(x + PlotRange) * PlotSide + (y + PlotRange)] : 0;
}

void SetPlotCell(int x, int y, uint8_t colour) {
    if (InGrid(x, y)) PlotGrid[(x + PlotRange) * PlotSide + (y + PlotRange)] = colour;
}

void FillPlotGrid() {
    for (int y = -PlotRange; y <= PlotRange; y++)
        for (int x = -PlotRange; x <= PlotRange; x++)
            SetPlotCell(x, y, x == 0 || y == 0 ? PlotAxis : PlotBackground);
}

static int16_t Sign(int16_t value) { return int16_t(value > 0 ? 1 : value < 0 ? -1 : 0); }

// An integer error term decides when the shorter axis moves. It starts at minus half the longer
// length, gains the shorter length each step, and loses the longer one when it passes zero. From
// (0, 0) to (4, 2) it starts at -2 and the cells are (0, 0), (1, 0), (2, 1), (3, 1), (4, 2).
void DrawPlotLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    int16_t dx = int16_t(x2 - x1), dy = int16_t(y2 - y1);
    int16_t sx = Sign(dx), sy = Sign(dy);
    dx = int16_t(dx < 0 ? -dx : dx);
    dy = int16_t(dy < 0 ? -dy : dy);
    SetPlotCell(x1, y1, colour);
    if (dx > dy) {
        int16_t err = int16_t(-(dx / 2));
        while (x1 != x2) {
            err = int16_t(err + dy);
            x1 = int16_t(x1 + sx);
            if (err > 0) {
                y1 = int16_t(y1 + sy);
                err = int16_t(err - dx);
            }
            SetPlotCell(x1, y1, colour);
        }
    } else {
        // Equal lengths come here too. For a single point both are 0, the loop does not run, and
        // the cell set above is the whole line.
        int16_t err = int16_t(-(dy / 2));
        while (y1 != y2) {
            err = int16_t(err + dx);
            y1 = int16_t(y1 + sy);
            if (err > 0) {
                x1 = int16_t(x1 + sx);
                err = int16_t(err - dy);
            }
            SetPlotCell(x1, y1, colour);
        }
    }
}

int16_t PlotCubic(int16_t x) {
    // Each step is cut to 16 bits. For x = 40 the cube 64000 becomes -1536, and taking off 320
    // gives -1856.
    int16_t square = int16_t(x * x);
    int16_t cube = int16_t(square * x);
    return int16_t(cube - int16_t(8 * x));
}

static bool InRange(int16_t value) { return value >= -PlotRange && value <= PlotRange; }

void DrawPlotCurve() {
    // The first pass pairs x = -100 with this (0, 0). No stray line comes of it, as the y there
    // wraps to -16160, out of range.
    int16_t lastX = 0, lastY = 0;
    for (int16_t x = -PlotRange; x <= PlotRange; x++) {
        int16_t y = PlotCubic(x);
        int16_t prevX = lastX, prevY = lastY;
        lastX = x;
        lastY = y;
        if (InRange(y) && InRange(prevY)) DrawPlotLine(prevX, prevY, x, y, PlotCurve);
    }
}

void ShowPlotGrid() {
    for (int y = -PlotRange; y <= PlotRange; y++) {
        int row = y + PlotRange;
        // The grid has 201 rows and the screen 200, so the last row would be written past the
        // frame.
        if (row >= ScreenHeight) continue;
        for (int x = -PlotRange; x <= PlotRange; x++)
            Video.frame[row * ScreenWidth + (x + PlotRange)] = PlotCell(x, -y);
    }
    HostPresent();
}

// The curve is drawn after the fill, which would otherwise wipe it, and the picture is presented
// before the wait for Enter.
void RunPlot() {
    ConsoleClearScreen();
    SetGraphicsMode();
    FillPlotGrid();
    DrawPlotCurve();
    ShowPlotGrid();
    ConsoleReadLine();
    SetTextMode();
    ExitProgram(0);
}
