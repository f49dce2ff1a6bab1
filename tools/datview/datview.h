// datview: asks for a DAT picture, reports its size, and after Enter shows
// it under the default colours of mode 13h until Enter again. Named on the
// command line, the picture is taken without the question.
#pragma once
#include <string>

constexpr size_t DatViewNameLength = 15;   // characters kept of the answer

// The title "Przeglądarka plików DAT" (with its leading spaces) in the
// character set of the terminal's locale; where that set has no Polish
// letters, without their marks.
std::string DatViewTitle();

// The whole program; ends through ExitProgram.
[[noreturn]] void RunDatView();
// The same with the named picture in place of the question's answer (the
// name whole, found as the answer would be).
[[noreturn]] void RunDatViewOn(const std::string& name);
