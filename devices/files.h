// DOS file names on Linux, and the run-time error stop.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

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
// failure (a directory opened for reading counts as failure, EISDIR).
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

// The run-time error number for an errno value (2, 3, 4, 5, 100, 101, 103).
int RunErrorCode(int errnoValue, bool writing);

// Writes "Runtime error <code>" and a short description on standard error,
// restores the terminal and ends the program with the code as exit code.
[[noreturn]] void RunError(int code);
