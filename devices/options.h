// The two options every program of the suite answers besides its own use of
// the command line.
#pragma once

// With "--help" prints the usage text, with "--version" the program's name
// and version, and ends the program with exit code 0; any other argument is
// left to the program.
void AnswerStandardOptions(int argc, char** argv, const char* name, const char* usage);
