// plot: the graph of a cubic on a pair of axes.
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "plot/plot.h"

int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "plot", "Draws the graph of y = x^3 - 8x and waits for Enter.\n");
    HostStart("plot");
    ConsoleTakeInput();
    RunPlot();
}
