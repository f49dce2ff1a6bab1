// The file steps this folder's readers share: what the returning readers
// report and how the stopping readers turn it into the run-time error stop.
// (The writers' whole-file stream is devices/files.h WholeFile.)
//
// Every picture reader here comes in two forms: a returning one that reads
// from a file already open and gives a result, for a program that goes on
// after a file it cannot use (the converters' batch form), and the stopping
// one the dialogues use, which opens the file by its DOS name, calls the
// returning form and ends the program through RunError on a failure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// A returning reader gives 0 when it read what it was asked for, the errno
// value of the call that failed (ENOMEM where there is no room for the
// pixels), FileCutShort when the file ends before the bytes it needs, or
// FileTooLarge for a header whose picture is larger than any the reader
// takes, refused before anything is allocated.
constexpr int FileCutShort = -1;
constexpr int FileTooLarge = -2;

// Reads count bytes at the file's position: 0, FileCutShort at the end of
// the file, or the errno of the failed read.
int ReadFileBytes(FILE* file, void* buffer, size_t count);

// The run-time error number a stopping reader ends with for a result:
// 100 for a file cut short, 203 (no room) for a picture too large, else
// RunErrorCode(result, false).
int ReadStopCode(int result);

// Ends the program with ReadStopCode(result) unless the result is 0.
void StopOnReadFailure(int result);
