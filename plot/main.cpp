// plot: the graph of a cubic on a pair of axes.
#include "devices/console.h"
#include "devices/host.h"
#include "plot/plot.h"

int main() {
    HostStart("plot");
    ConsoleTakeInput();
    RunPlot();
}
