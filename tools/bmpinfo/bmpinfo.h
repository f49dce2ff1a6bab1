// bmpinfo: lists every field of the header of "Test.bmp" with what it means,
// then copies the file's pixel bytes unchanged onto the graphics screen
// under the file's own palette.
#pragma once

constexpr const char* BmpInfoFileName = "Test.bmp";

// The whole program; ends through ExitProgram.
[[noreturn]] void RunBmpInfo();
