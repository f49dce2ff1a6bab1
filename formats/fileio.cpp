// The returning readers' results and the stopping readers' error numbers.
#include "formats/fileio.h"

#include <cerrno>

#include "devices/files.h"

// A read that falls short becomes one result code, which ReadStopCode maps to a run-time error
// number and StopOnReadFailure hands to RunError.
int ReadFileBytes(FILE* file, void* buffer, size_t count) {
    if (std::fread(buffer, 1, count, file) == count) return 0;
    if (!std::ferror(file)) return FileCutShort;
    // EIO keeps a failure from returning 0, which means success.
    return errno ? errno : EIO;
}

int ReadStopCode(int result) {
    if (result == FileCutShort) return 100;
    if (result == FileTooLarge) return 203;
    return RunErrorCode(result, false);
}

void StopOnReadFailure(int result) {
    if (result != 0) RunError(ReadStopCode(result));
}
