// The console of the run time: text lines with a colour on standard output,
// the screen clear, key test and read-key, line input and the 1 ms delay.
// paint writes to it only; the companion tools also take their keys and
// lines from standard input (and from their window while a picture shows).
#pragma once
#include <string>

// Text colours of the console.
enum : int { TextRed = 4, TextLightGrey = 7, TextLightBlue = 9 };

// Makes standard input the tools' keyboard: a terminal goes into raw mode
// for single keys (restored at every exit), a pipe is read byte by byte.
// Until it is called, read-key and line input wait for the window's keys.
// Under the programs' host it also calls ConsoleStopOnSignals.
void ConsoleTakeInput();
// The tools' signal handling: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGUSR2 and SIGALRM restore the terminal, remove the temporary file of a write in progress
// (RemoveNotedTempFile) and then end the program as the signal does;
// Ctrl+Z gives the terminal back while stopped. Installed once; the
// terminal is also restored at exit.
void ConsoleStopOnSignals();
// True once standard input was taken.
bool ConsoleInputTaken();

void ConsoleTextColour(int colour);   // ANSI colour on a terminal, else nothing
void ConsoleNormalAttribute();        // back to the terminal's own colours
void ConsoleWrite(const std::string& text);
void ConsoleWriteLine(const std::string& text = "");
void ConsoleClearScreen();            // clears a terminal, else nothing

// The end of a program's output, before it exits with the code: standard
// output is flushed, and when any of it could not be written (a full disk,
// a closed pipe) one line on standard error says so and the code 0 becomes
// 1; another code stays.
int ConsoleFinishOutput(int code);

// True when a key waits (in the keyboard buffer, or typed on standard input).
bool ConsoleKeyPressed();
// Waits, polling the host (HostIdle(1)) without composing frames, until
// ConsoleKeyPressed is true; the key stays to be read.
void WaitForKeyPress();
// Waits for a key and gives its character; a key without one gives 0 first
// and its scan code on the next call. At the end of standard input: 13.
int ConsoleReadKey();
// Reads one line (without its end); at the end of standard input what was
// typed so far, usually the empty line.
std::string ConsoleReadLine();

// Sleeps about the given milliseconds (the run time's delay).
void Delay(int milliseconds);

// The same signals as ConsoleStopOnSignals only noted, for a program that must end in
// order (paint keeps its unsaved picture): the host's next poll ends the
// program through ExitOnSignal. Without it (the tools) those signals stop
// the program at once, the terminal restored. A signal that is ignored
// when this is called stays ignored.
void ConsoleNoteSignals();
// The signal noted since the last call, or 0.
int ConsoleTakeNotedSignal();

// Puts the terminal back as it was; safe to call more than once.
void ConsoleRestore();

// Forgets that standard input was taken (part of the power-on state).
void ConsoleReset();
