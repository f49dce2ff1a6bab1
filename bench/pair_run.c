/* Times whole processes side by side: the commands are run in turn, round
 * after round (the order rotating each round, so that a slow moment of the
 * machine falls on each of them alike), each started directly with
 * posix_spawn, no shell in between, its standard output and error thrown
 * away. Prints the median and the fastest wall time of each command.
 *
 * Usage: pair_run RUNS -- [<INPUT] [@DIR] COMMAND [ARG...] [-- ...]...
 *   <INPUT   the command's standard input comes from the file INPUT (else
 *            from /dev/null)
 *   @DIR     the files in the directory DIR are removed before each run of
 *            the command, outside the time taken (so that it writes new
 *            files every time)
 * Output: one line per command, in the order given:
 *   median_ms <m> fastest_ms <f> runs <n>
 * One round is run first and not counted (warm caches). A command that
 * ends with an exit code other than 0 stops the whole measurement with
 * exit code 1 and a line naming it. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

struct command {
    char** argv;
    const char* input;
    const char* emptied;
    double* times;
};

static void empty_directory(const char* path) {
    DIR* dir = opendir(path);
    if (!dir) return;
    int fd = dirfd(dir);
    for (struct dirent* entry; (entry = readdir(dir));)
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) unlinkat(fd, entry->d_name, 0);
    closedir(dir);
}

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static double run_once(const struct command* c) {
    if (c->emptied) empty_directory(c->emptied);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, c->input ? c->input : "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    double start = now_ms();
    pid_t pid;
    int error = posix_spawn(&pid, c->argv[0], &actions, NULL, c->argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error == 0 && waitpid(pid, &status, 0) < 0) error = 1;
    double took = now_ms() - start;
    if (error != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "pair_run: %s did not end with exit code 0\n", c->argv[0]);
        exit(1);
    }
    return took;
}

static int by_value(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    if (argc < 4 || strcmp(argv[2], "--") != 0) {
        fprintf(stderr, "usage: pair_run RUNS -- [<INPUT] [@DIR] COMMAND [ARG...] [-- ...]\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    if (runs < 1) runs = 1;
    struct command commands[16];
    int count = 0;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "--") != 0) continue;
        argv[i] = NULL;   /* ends the previous command's arguments */
        if (i + 1 >= argc || count == 16) break;
        struct command* c = &commands[count++];
        c->input = c->emptied = NULL;
        for (; i + 1 < argc && (argv[i + 1][0] == '<' || argv[i + 1][0] == '@'); i++)
            *(argv[i + 1][0] == '<' ? &c->input : &c->emptied) = argv[i + 1] + 1;
        c->argv = &argv[i + 1];
        c->times = calloc((size_t)runs, sizeof(double));
    }
    for (int k = 0; k < count; k++) run_once(&commands[k]);
    for (int r = 0; r < runs; r++)
        for (int k = 0; k < count; k++) {
            struct command* c = &commands[(k + r) % count];
            c->times[r] = run_once(c);
        }
    for (int k = 0; k < count; k++) {
        double* t = commands[k].times;
        qsort(t, (size_t)runs, sizeof(double), by_value);
        double median = runs % 2 ? t[runs / 2] : (t[runs / 2 - 1] + t[runs / 2]) / 2;
        printf("median_ms %.3f fastest_ms %.3f runs %d\n", median, t[0], runs);
    }
    return 0;
}
