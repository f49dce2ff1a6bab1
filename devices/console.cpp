// The console (first cut: plain standard output, lines from standard input).
#include "devices/console.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "devices/host.h"
#include "devices/pc.h"

void ConsoleTakeInput() {}
void ConsoleTextColour(int) {}
void ConsoleNormalAttribute() {}
void ConsoleWrite(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
void ConsoleWriteLine(const std::string& text) { ConsoleWrite(text + "\n"); }
void ConsoleClearScreen() {}

bool ConsoleKeyPressed() { return KeyWaiting(); }

int ConsoleReadKey() {
    for (;;) {
        int character = TakeKeyCharacter();
        if (character >= 0) return character;
        if (ActiveHost != HostScripted) return 13;
        HostIdle(1);
    }
}

std::string ConsoleReadLine() {
    std::string line;
    char c;
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

void Delay(int milliseconds) {
    if (ActiveHost == HostScripted) {
        HostIdle(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ConsoleRestore() {}
