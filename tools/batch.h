// The converters' batch form, shared by dat2bmp, bmp2dat and picconv:
//
//   <program> [-o DIR] [-j N] [--] FILE...
//
// converts every FILE to the same name with the other extension, beside it
// or in DIR, on N processes (all the cores this process may use when -j is
// not given). Nothing is asked, no window opens and nothing is written to
// standard output. A file that cannot be read or converted gives one line
// on standard error, "<program>: <FILE>: <why>", and the others go on.
// Exit code 0 when every file was converted, 1 when one was not (or DIR is
// not a directory), 2 for a command line that cannot be used. Names in the
// lines are quoted when they hold control bytes (QuotedName).
//
// Each output is written from one input only and never over any input:
// outputs and inputs are compared as directory entries (the directory's
// device and inode, and the name), so "p" and "./p" are one file, and an
// existing output that is an input's file through a hard or symbolic link
// is that input; a file whose output collides is refused up front with a
// line, the others go on.
// The workers end with the first process, however it ends.
//
// The names are plain Linux paths, taken as written: no DOS mapping, no
// matching without regard to case (which would read a whole directory for
// every new file), no installed art. Only regular files are read, so a
// FIFO or a device named by mistake is refused instead of waited on.
//
// On a terminal, a batch of more than BatchProgressAbove files shows a
// progress line on standard error, rewritten in place and cleared at the
// end; into a pipe or a file nothing but the error lines is written.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

constexpr size_t BatchProgressAbove = 200;

struct BatchConverter {
    const char* program;     // the start of every line, "dat2bmp"
    const char* extension;   // of the outputs, "bmp" (in capitals after a capital extension)
    // Converts the input, open for reading at its start, into a whole new
    // file at the output path: "" when done, else why not, in a few words.
    std::string (*convert)(FILE* input, const std::string& output);

    // The rest is for a converter with more to its command line; left at
    // their defaults, the batch is the form above.
    // The converter's own options, tried first on an argument beginning
    // with '-' (other than "--"): takes it, and a value after it by moving
    // i on, and returns true; false for an option it does not know. A value
    // it cannot use ends the run through BatchUsageError.
    bool (*option)(int argc, char** argv, int& i) = nullptr;
    // The outputs' extension once the command line is read, instead of
    // `extension`; null is a command line that cannot be used, with
    // `missing` as its reason.
    const char* (*outputExtension)() = nullptr;
    const char* missing = "";
    // "--files-from FILE" takes more names from a file ("-": standard
    // input), one a line, or ended by NUL bytes after "-0"; empty names are
    // skipped and the others taken as written.
    bool namesFromFile = false;
    // The usage line's words after the program's name.
    const char* usage = "[-o DIR] [-j N] FILE...";
    // Used instead of convert where set, with the input's name.
    std::string (*convertNamed)(FILE* input, const std::string& inputName, const std::string& output) = nullptr;
};

// The whole batch run for the program's command line (argv[1] onwards).
// Returns the exit code.
int RunBatch(const BatchConverter& converter, int argc, char** argv);

// Ends the run of a command line that cannot be used: the program's line
// with what is wrong and the usage line on standard error, exit code 2.
[[noreturn]] void BatchUsageError(const BatchConverter& converter, const std::string& what);

// A line of the running batch about a file that is converted all the same,
// "<program>: <FILE>: <text>", standing apart from the progress line as the
// error lines do.
void BatchNote(const std::string& input, const std::string& text);

// The output name of an input: its last part's extension (from the last
// dot that is not its first character) replaced by the extension, or the
// extension added where it has none; in the directory when one is given.
std::string BatchOutputName(const std::string& input, const std::string& directory,
                            const char* extension);

// Why a returning reader's result (formats/fileio.h) leaves no picture:
// "not a <kind> picture (cut short)", "a <kind> picture too large (more than
// 16384 x 16384 pixels)", else the errno's text.
std::string BatchReadFailure(int result, const char* kind);

// Why an output could not be written: "cannot write <output>: <errno text>".
std::string BatchWriteFailure(const std::string& output, int error);
