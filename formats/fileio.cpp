// The returning readers' results, the stopping readers' error numbers and
// the whole-file write.
#include "formats/fileio.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "devices/files.h"

int ReadFileBytes(FILE* file, void* buffer, size_t count) {
    if (std::fread(buffer, 1, count, file) == count) return 0;
    if (!std::ferror(file)) return FileCutShort;
    return errno ? errno : EIO;
}

int ReadStopCode(int result) { return result == FileCutShort ? 100 : RunErrorCode(result, false); }

void StopOnReadFailure(int result) {
    if (result != 0) RunError(ReadStopCode(result));
}

WholeWrite StartWholeWrite(FILE* file, uint64_t bytes) {
    size_t size = size_t(std::min<uint64_t>(bytes, 4u << 20));
    WholeWrite out = {file, std::unique_ptr<char[]>(new (std::nothrow) char[size]), 0};
    if (out.buffer) setvbuf(file, out.buffer.get(), _IOFBF, size);
    return out;
}

void PutBytes(WholeWrite& out, const void* bytes, size_t count) {
    if (out.error == 0 && count > 0 && std::fwrite(bytes, 1, count, out.file) != count)
        out.error = errno ? errno : EIO;
}
