// idle_watch: the two measurements of paint in a real window that need a
// clock beside the X server.
//
//   idle_watch cpu <pid> <seconds>
//       CPU time (user + system, from /proc/<pid>/stat) that the process
//       used over the given wall time, as a per cent of one core.
//   idle_watch latency <ax> <ay> <bx> <by> <w> <h> <runs>
//       Moves the pointer with xdotool between root points A and B, runs
//       times, and after each move polls the root window's w x h pixels at
//       the target with XGetImage as fast as the server answers, until they
//       differ from what they showed before the move (the cursor arrived).
//       Prints one line per move: the milliseconds xdotool took, and from
//       its return to the first poll that saw the change.
//
// Built by bench/report.sh (c++ idle_watch.cpp -lX11); not part of the suite.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

static double NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// utime + stime of a process, in clock ticks; -1 when it is gone.
static long CpuTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields after the name start at number 3 (state); utime is 14, stime 15.
    for (int number = 3; number <= 15 && fields >> field; number++) {
        if (number == 14) utime = std::atol(field.c_str());
        if (number == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

static int MeasureCpu(int pid, double seconds) {
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const long before = CpuTicks(pid);
    const double start = NowMs();
    usleep(useconds_t(seconds * 1e6));
    const long after = CpuTicks(pid);
    const double wall = (NowMs() - start) / 1000.0;
    if (before < 0 || after < 0) {
        std::fprintf(stderr, "idle_watch: process %d is gone\n", pid);
        return 1;
    }
    const double used = double(after - before) / double(ticksPerSecond);
    std::printf("cpu_percent %.3f used_s %.3f wall_s %.3f\n", 100.0 * used / wall, used, wall);
    return 0;
}

static std::vector<unsigned long> Grab(Display* display, Window root, int x, int y, int w, int h) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(size_t(w) * size_t(h));
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) pixels.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return pixels;
}

static double RunXdotoolMove(int x, int y) {
    const double start = NowMs();
    const pid_t child = fork();
    if (child == 0) {
        const std::string sx = std::to_string(x), sy = std::to_string(y);
        execlp("xdotool", "xdotool", "mousemove", sx.c_str(), sy.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return NowMs() - start;
}

static int MeasureLatency(int ax, int ay, int bx, int by, int w, int h, int runs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "idle_watch: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    RunXdotoolMove(ax, ay);
    usleep(300000);
    for (int run = 0; run < runs; run++) {
        const int tx = run % 2 == 0 ? bx : ax, ty = run % 2 == 0 ? by : ay;
        const std::vector<unsigned long> before = Grab(display, root, tx, ty, w, h);
        const double spawn = RunXdotoolMove(tx, ty);
        const double moved = NowMs();
        double seen = -1;
        int polls = 0;
        while (NowMs() - moved < 1000) {
            polls++;
            if (Grab(display, root, tx, ty, w, h) != before) {
                seen = NowMs() - moved;
                break;
            }
        }
        std::printf("move %d xdotool_ms %.3f seen_ms %.3f polls %d\n", run, spawn, seen, polls);
        std::fflush(stdout);
        usleep(200000);
    }
    XCloseDisplay(display);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "cpu") == 0) return MeasureCpu(std::atoi(argv[2]), std::atof(argv[3]));
    if (argc == 9 && std::strcmp(argv[1], "latency") == 0)
        return MeasureLatency(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                              std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8]));
    std::fprintf(stderr,
                 "usage: idle_watch cpu <pid> <seconds>\n"
                 "       idle_watch latency <ax> <ay> <bx> <by> <w> <h> <runs>\n");
    return 2;
}
