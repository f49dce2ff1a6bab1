// DOS file names on Linux, and the run-time error stop.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// The first call of every program's main: each of the descriptors 0, 1 and
// 2 that is closed is opened on /dev/null (so no file the program opens
// later lands on standard input, output or error), and SIGXFSZ and SIGPIPE
// are ignored, so a write beyond the file-size limit fails with EFBIG, and
// one into a closed pipe with EPIPE, and takes the program's path for a
// failed write instead of killing it.
void PrepareProgram();

// Maps a DOS name to a Linux path: "\" becomes "/", a drive letter names the
// working directory, and a name that does not exist as written is matched
// part by part without regard to case. A name under "dat\" is taken from the
// working directory's dat when it exists there, else from the art installed
// with the program. A name that matches nothing is returned as written.
std::string DosPath(const std::string& dosName);

// Maps a DOS name for a file about to be created: as DosPath, but never
// into the installed art, so a new file lands where its name says.
std::string DosCreatePath(const std::string& dosName);

// The run-time error number of a failed create of the named file: a missing
// directory is a path not found (3), as DOS told it from a missing file.
int CreateErrorCode(const std::string& dosName, int errnoValue);

// The directory holding the running program, with a final "/".
std::string ProgramDirectory();

// Opens for reading only, or creates for writing; nullptr and errno set on
// failure. Only a regular file opens for reading: a directory fails with
// EISDIR, anything else (a FIFO, a device, a socket) with EACCES, without
// waiting for a writer at the other end.
FILE* DosOpenRead(const std::string& dosName);
FILE* DosCreate(const std::string& dosName);

// Reads, writes, seeks and closes that stop the program through RunError
// when they fail; reading past the end of the file is error 100.
void ReadOrStop(FILE* file, void* buffer, size_t count);
void WriteOrStop(FILE* file, const void* buffer, size_t count);
void SeekOrStop(FILE* file, long offset);
void CloseOrStop(FILE* file);
FILE* OpenReadOrStop(const std::string& dosName);
FILE* CreateOrStop(const std::string& dosName);

// The files that OpenReadOrStop, CreateOrStop and BeginWholeFile opened and
// that were not closed yet are noted; this closes them all. A real program
// ends at a run-time error stop and its files close with it; the scripted
// host (RunScripted) and the fuzzers call this after a stop instead.
void CloseFilesLeftOpen();

// --- files that appear whole or not at all ----------------------------------
// A file of a new name is written unnamed (O_TMPFILE) in the target's
// directory and linked in under the name when complete; one that replaces
// a file, or where the file system cannot do that, goes to a new temporary
// file "<prefix>XXXXXX" beside the target, renamed over it when complete.
// On any failure nothing is left behind, and an earlier file of the
// target's name stays exactly as it was. A target that is a symbolic link
// stays one: the file it leads to is replaced, by way of a temporary file
// beside that file. A file with other hard links is split from them (the
// name gets a new file; the other names keep the old one).
struct WholeFile {
    FILE* file = nullptr;
    int error = 0;                   // the first failure, an errno value; 0 while all is well
    mode_t mode = 0;                 // the permissions the file gets (before the umask, unnamed)
    bool mayReplace = true;          // an existing target may be replaced
    bool unnamed = false;            // written without a name, linked in at the end
    std::string target, temp;        // Linux paths (temp: the named temporary file)
    std::string prefix;              // of the temporary names beside the target
    std::unique_ptr<char[]> buffer;  // the stream's buffer: the whole file in one write where it fits
};

// Checks the target and creates the file to write; 0, or the errno of the
// refusal (nothing is then created):
//   ENOENT  an empty name, a directory that does not exist, or a symbolic
//           link that leads nowhere (ELOOP: round in a loop);
//   EISDIR  a directory of the target's name, or a link that leads to one;
//   EACCES  an existing target that is not a regular file, or has no write
//           permission at all (a read-only file, refused also for root, as
//           DOS refused it), or a directory that refuses a new file;
//   others  of stat, open or mkstemp (ENOTDIR, ENAMETOOLONG, ...).
// The new file gets the read and write bits of an existing target as the
// umask allows them ((mode & 0666) & ~umask; never execute, set-user-ID,
// set-group-ID or sticky), else 0666 & ~umask.
// With mayReplace false, whatever stands under the name (a file, a
// directory, a link, even one that leads nowhere) is EEXIST here, and a file
// that appears there while the bytes are written is EEXIST at the end: the
// finished file only takes a name that is still free.
// `bytes` is the file's length where it is known: a buffer of that length
// (at most 4 MB) lets the bytes go out with one call.
// A named temporary file is noted (NoteTempFile) until EndWholeFile.
int BeginWholeFile(WholeFile& out, const std::string& linuxPath, const char* tempPrefix,
                   bool mayReplace = true, uint64_t bytes = 0);
// A named temporary file is locked (flock) while its writer has it open.
// RemoveLeftoverTempFiles removes the files of the directory whose names
// begin with the prefix and that no running program holds so (those of a
// writer that was killed), leaving alone any younger than 2 seconds.
void RemoveLeftoverTempFiles(const std::string& directory, const char* prefix);

// Writes bytes after a successful begin; a failure is kept in out.error and
// makes the later writes do nothing.
void PutWholeFile(WholeFile& out, const void* bytes, size_t count);
// Puts the file in place under the target's name; 0, or the errno of the
// first failure (the file then removed).
int EndWholeFile(WholeFile& out);

// The temporary file being written, kept in a fixed buffer so that a signal
// handler can remove it: NoteTempFile keeps a path (one at a time: the
// programs write one file at a time), ForgetTempFile lets it go, and
// RemoveNotedTempFile unlinks a noted file and forgets it.
// RemoveNotedTempFile is async-signal-safe; the tools' stop on a signal and
// the run-time error stop call it before they end.
void NoteTempFile(const char* path);
void ForgetTempFile();
void RemoveNotedTempFile();

// A file name as the one-line messages show it: as it is when it holds no
// control byte; else quoted as a shell reads it back, the printable runs in
// single quotes and each control byte as $'\n' or $'\033' (a name with a
// newline in it then stays on its line).
std::string QuotedName(const std::string& name);

// The run-time error number for an errno value (2, 3, 4, 5, 100, 101, 103).
int RunErrorCode(int errnoValue, bool writing);

// Writes "Runtime error <code>" and a short description on standard error,
// restores the terminal and ends the program with the code as exit code.
[[noreturn]] void RunError(int code);
