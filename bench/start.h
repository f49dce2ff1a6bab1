// The benchmarks' start of the picture store.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "canvas/picture.h"

// StartUp(40) once, its console lines kept out of the results.
inline void StartUpQuietly() {
    static bool started = false;
    if (started) return;
    started = true;
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    StartUp(40);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(quiet);
    close(saved);
}
