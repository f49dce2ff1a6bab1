// bmpinfo: lists every field of the header of "Test.bmp" with what it means,
// then copies the file's pixel bytes unchanged onto the graphics screen
// under the file's own palette. A file named on the command line is listed
// instead of "Test.bmp".
#pragma once
#include <string>

constexpr const char* BmpInfoFileName = "Test.bmp";

// The whole program; ends through ExitProgram.
[[noreturn]] void RunBmpInfo();
// The same for the named file, found as the programs find their own names.
[[noreturn]] void RunBmpInfoOn(const std::string& name);
