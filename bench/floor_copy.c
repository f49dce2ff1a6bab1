// floor_copy: the least a converter run can cost, the floor the speed
// report measures dat2bmp against: one read of the whole input file and
// one write of the output file, with nothing in between.
//   floor_copy <input> <output>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: floor_copy <input> <output>\n");
        return 2;
    }
    int in = open(argv[1], O_RDONLY);
    struct stat status;
    if (in < 0 || fstat(in, &status) != 0) {
        perror(argv[1]);
        return 1;
    }
    char* bytes = malloc((size_t)status.st_size + 1);
    ssize_t got = bytes ? read(in, bytes, (size_t)status.st_size) : -1;
    close(in);
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (got < 0 || out < 0 || write(out, bytes, (size_t)got) != got || close(out) != 0) {
        perror(argv[2]);
        return 1;
    }
    free(bytes);
    return 0;
}
