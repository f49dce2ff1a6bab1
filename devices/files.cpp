// DOS names and the run-time error stop (first cut: separators only).
#include "devices/files.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "devices/console.h"
#include "devices/host.h"

std::string DosPath(const std::string& dosName) {
    std::string path = dosName;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string ProgramDirectory() { return "./"; }

FILE* DosOpenRead(const std::string& dosName) { return std::fopen(DosPath(dosName).c_str(), "rb"); }
FILE* DosCreate(const std::string& dosName) { return std::fopen(DosPath(dosName).c_str(), "wb"); }

void ReadOrStop(FILE* file, void* buffer, size_t count) {
    if (std::fread(buffer, 1, count, file) != count) RunError(std::ferror(file) ? RunErrorCode(errno, false) : 100);
}
void WriteOrStop(FILE* file, const void* buffer, size_t count) {
    if (std::fwrite(buffer, 1, count, file) != count) RunError(RunErrorCode(errno, true));
}
void SeekOrStop(FILE* file, long offset) {
    if (std::fseek(file, offset, SEEK_SET) != 0) RunError(RunErrorCode(errno, false));
}
void CloseOrStop(FILE* file) {
    if (std::fclose(file) != 0) RunError(RunErrorCode(errno, true));
}
FILE* OpenReadOrStop(const std::string& dosName) {
    FILE* file = DosOpenRead(dosName);
    if (!file) RunError(RunErrorCode(errno, false));
    return file;
}
FILE* CreateOrStop(const std::string& dosName) {
    FILE* file = DosCreate(dosName);
    if (!file) RunError(RunErrorCode(errno, true));
    return file;
}

int RunErrorCode(int errnoValue, bool writing) {
    switch (errnoValue) {
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EMFILE: case ENFILE: return 4;
        case EACCES: case EPERM: case EISDIR: case EROFS: return 5;
        case EBADF: return 103;
        case ENOMEM: return 203;
        default: return writing ? 101 : 100;
    }
}

[[noreturn]] void RunError(int code) {
    std::fprintf(stderr, "Runtime error %d\n", code);
    ConsoleRestore();
    ExitProgram(code);
}
