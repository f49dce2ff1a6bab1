// bmpshow: shows "c:\test.bmp" the right way up on the 320 x 200 screen in
// its own colours and waits for a key.
#pragma once

constexpr const char* BmpShowFileName = "c:\\test.bmp";

// The whole program; ends through ExitProgram.
[[noreturn]] void RunBmpShow();
