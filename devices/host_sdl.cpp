// The programs' host (first cut: headless only).
#include <cstdlib>

#include "devices/console.h"
#include "devices/host.h"
#include "devices/pc.h"

HostKind ActiveHost = HostHeadless;

void HostStart(const char*) { ActiveHost = HostHeadless; }
void HostPresent() {}
void HostPump() {}
void HostIdle(int) {}
[[noreturn]] void ExitProgram(int code) {
    ConsoleRestore();
    std::exit(code);
}
