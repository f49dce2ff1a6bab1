// idle_watch: the measurements of whole programs that need a clock beside
// them (and, for a window, beside the X server).
//
//   idle_watch cpu <pid> <seconds>
//       CPU time (user + system, from /proc/<pid>/stat) that the process
//       used over the given wall time, as a per cent of one core; its
//       wake-ups a second (the voluntary context switches of all its
//       threads, from /proc/<pid>/task/*/status: each is a sleep that
//       ended); and its peak resident memory at the end (VmHWM).
//   idle_watch start <program> [arguments]
//       Starts the program and times from the start to the first poll of
//       the root window that shows its first frame: a 960 x 720 window in
//       the middle of the screen, of which at least a tenth of a grid of
//       points is no longer black. Prints the milliseconds, then ends the
//       program (SIGTERM).
//   idle_watch latency <ax> <ay> <bx> <by> <w> <h> <runs>
//       Moves the pointer (XWarpPointer, then XSync: the move is done in
//       the server) between root points A and B, runs times, and after each
//       move polls the root window's w x h pixels at the target with
//       XGetImage as fast as the server answers, until they differ from
//       what they showed before the move (the cursor arrived). Prints one
//       line per move: the milliseconds from the move to the first poll
//       that saw the change. Between moves it waits 200 ms and a share of
//       a frame (14.3 ms at 70 Hz) that varies from move to move (a fixed
//       pseudo-random sequence): 200 ms alone is exactly 14 frames, which
//       would make every move land at the same moment of the program's
//       frame and measure only that one case.
//   idle_watch pair <runs> <inputA> <programA> [args] -- <inputB> <programB> [args]
//       Runs the two programs in turn, runs times each, standard input from
//       the input files and output to /dev/null, and prints the median wall
//       time of each (fork to exit) and their ratio.
//
// Built by bench/report.sh (c++ idle_watch.cpp -lX11); not part of the suite.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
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

// A field ("VmHWM:", "voluntary_ctxt_switches:") of a /proc status file.
static long StatusField(const std::string& path, const char* name) {
    std::ifstream in(path);
    std::string line;
    const size_t length = std::strlen(name);
    while (std::getline(in, line))
        if (line.compare(0, length, name) == 0) return std::atol(line.c_str() + length);
    return -1;
}

// Voluntary context switches of all the process's threads.
static long Sleeps(int pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return -1;
    long total = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const long count = StatusField(tasks + "/" + entry->d_name + "/status", "voluntary_ctxt_switches:");
        if (count > 0) total += count;
    }
    closedir(dir);
    return total;
}

static int MeasureCpu(int pid, double seconds) {
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const long before = CpuTicks(pid), sleepsBefore = Sleeps(pid);
    const double start = NowMs();
    usleep(useconds_t(seconds * 1e6));
    const long after = CpuTicks(pid), sleepsAfter = Sleeps(pid);
    const long peak = StatusField("/proc/" + std::to_string(pid) + "/status", "VmHWM:");
    const double wall = (NowMs() - start) / 1000.0;
    if (before < 0 || after < 0 || sleepsBefore < 0 || sleepsAfter < 0) {
        std::fprintf(stderr, "idle_watch: process %d is gone\n", pid);
        return 1;
    }
    const double used = double(after - before) / double(ticksPerSecond);
    std::printf("cpu_percent %.3f used_s %.3f wall_s %.3f wakeups_per_s %.1f peak_kb %ld\n", 100.0 * used / wall,
                used, wall, double(sleepsAfter - sleepsBefore) / wall, peak);
    return 0;
}

// Starts a program with standard input from the file and both outputs to
// /dev/null.
static pid_t Launch(const char* input, char** argv) {
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(input, O_RDONLY), out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execvp(argv[0], argv);
        _exit(127);
    }
    return child;
}

static int MeasureStart(char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "idle_watch: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const int w = 960, h = 720;
    const int x = (DisplayWidth(display, DefaultScreen(display)) - w) / 2;
    const int y = (DisplayHeight(display, DefaultScreen(display)) - h) / 2;
    const double start = NowMs();
    const pid_t child = Launch("/dev/null", argv);
    double seen = -1;
    while (NowMs() - start < 10000) {
        XImage* image = XGetImage(display, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image) break;
        int points = 0, lit = 0;
        for (int j = 4; j < h; j += 16)
            for (int i = 4; i < w; i += 16, points++)
                if ((XGetPixel(image, i, j) & 0xFFFFFF) != 0) lit++;
        XDestroyImage(image);
        if (lit * 10 >= points) {
            seen = NowMs() - start;
            break;
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) break;
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (seen < 0) {
        std::fprintf(stderr, "idle_watch: %s showed no frame\n", argv[0]);
        return 1;
    }
    std::printf("first_frame_ms %.3f\n", seen);
    return 0;
}

static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? -1 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

static double TimedRun(const char* input, char** argv) {
    const double start = NowMs();
    const pid_t child = Launch(input, argv);
    int status = 0;
    waitpid(child, &status, 0);
    const double took = NowMs() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

static int MeasurePair(int runs, char** first, char** second) {
    std::vector<double> a, b;
    for (int run = 0; run < runs; run++) {
        const double ta = TimedRun(first[0], first + 1), tb = TimedRun(second[0], second + 1);
        if (ta < 0 || tb < 0) {
            std::fprintf(stderr, "idle_watch: %s failed\n", ta < 0 ? first[1] : second[1]);
            return 1;
        }
        a.push_back(ta);
        b.push_back(tb);
    }
    std::printf("first_ms %.3f second_ms %.3f ratio %.3f runs %d\n", Median(a), Median(b), Median(a) / Median(b),
                runs);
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

// Moves the pointer and waits until the server has done it.
static void MovePointer(Display* display, Window root, int x, int y) {
    XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
    XSync(display, False);
}

static int MeasureLatency(int ax, int ay, int bx, int by, int w, int h, int runs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "idle_watch: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    std::minstd_rand spacing(20261221);
    MovePointer(display, root, ax, ay);
    usleep(300000);
    for (int run = 0; run < runs; run++) {
        const int tx = run % 2 == 0 ? bx : ax, ty = run % 2 == 0 ? by : ay;
        const std::vector<unsigned long> before = Grab(display, root, tx, ty, w, h);
        MovePointer(display, root, tx, ty);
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
        std::printf("move %d seen_ms %.3f polls %d\n", run, seen, polls);
        std::fflush(stdout);
        usleep(useconds_t(200000 + spacing() % 14286));
    }
    XCloseDisplay(display);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "cpu") == 0) return MeasureCpu(std::atoi(argv[2]), std::atof(argv[3]));
    if (argc >= 3 && std::strcmp(argv[1], "start") == 0) return MeasureStart(argv + 2);
    if (argc >= 7 && std::strcmp(argv[1], "pair") == 0) {
        char** split = std::find_if(argv + 3, argv + argc, [](const char* a) { return std::strcmp(a, "--") == 0; });
        if (split - argv >= 5 && argc - (split - argv) >= 3) {
            *split = nullptr;
            return MeasurePair(std::atoi(argv[2]), argv + 3, split + 1);
        }
    }
    if (argc == 9 && std::strcmp(argv[1], "latency") == 0)
        return MeasureLatency(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                              std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8]));
    std::fprintf(stderr,
                 "usage: idle_watch cpu <pid> <seconds>\n"
                 "       idle_watch start <program> [arguments]\n"
                 "       idle_watch latency <ax> <ay> <bx> <by> <w> <h> <runs>\n"
                 "       idle_watch pair <runs> <input> <program> [args] -- <input> <program> [args]\n");
    return 2;
}
