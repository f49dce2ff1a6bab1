// plot: the graph of y = x^3 - 8x for whole x from -100 to 100 on a pair of
// axes, one unit to one pixel, drawn into a grid first and then turned onto
// the 320 x 200 screen so that y grows upwards.
#pragma once
#include <cstdint>

constexpr int PlotRange = 100;                  // the grid spans -100..100 both ways
constexpr int PlotSide = 2 * PlotRange + 1;     // 201 cells a side
enum : uint8_t { PlotBackground = 23, PlotAxis = 24, PlotCurve = 45 };

// Cell (x, y) is byte (x + 100) * 201 + (y + 100): column by column.
extern uint8_t PlotGrid[PlotSide * PlotSide];

// Puts the grid back to program start (all zero).
void ResetPlot();

// The cell's colour; 0 for a point outside the grid.
uint8_t PlotCell(int x, int y);
// Sets a cell; a point outside the grid is dropped.
void SetPlotCell(int x, int y, uint8_t colour);

// Background everywhere, axes where x or y is 0.
void FillPlotGrid();
// A line with both ends included, stepped along its longer axis.
void DrawPlotLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// y = x^3 - 8x in wrapping signed 16-bit arithmetic.
int16_t PlotCubic(int16_t x);
// The segments between successive points whose ends both lie in -100..100.
void DrawPlotCurve();
// Screen pixel (x + 100, y + 100) := cell (x, -y); row 200 is off screen.
void ShowPlotGrid();

// The whole program; ends through ExitProgram.
[[noreturn]] void RunPlot();
