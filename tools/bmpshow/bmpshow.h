// bmpshow: shows "c:\test.bmp" the right way up on the 320 x 200 screen in
// its own colours and waits for a key. A file named on the command line is
// shown instead.
#pragma once
#include <string>

constexpr const char* BmpShowFileName = "c:\\test.bmp";

// The whole program; ends through ExitProgram.
[[noreturn]] void RunBmpShow();
// The same for the named file, found as the programs find their own names.
[[noreturn]] void RunBmpShowOn(const std::string& name);
