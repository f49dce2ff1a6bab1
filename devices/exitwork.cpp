// The work that every end of the program does first, the work of every
// poll, and the end on a noted signal, shared by the hosts.
#include "devices/console.h"
#include "devices/host.h"

static bool (*exitWork)() = nullptr;
static void (*pollWork)() = nullptr;

void SetPollWork(void (*work)()) { pollWork = work; }

void SetExitWork(bool (*work)()) { exitWork = work; }

bool RunExitWork() {
    bool (*work)() = exitWork;
    exitWork = nullptr;
    return work ? work() : true;
}

int ExitCodeAfterWork(int code) { return RunExitWork() || code != 0 ? code : 1; }

void EndOnNotedSignal() {
    if (int signalNumber = ConsoleTakeNotedSignal()) ExitOnSignal(signalNumber);
    if (pollWork) pollWork();
}
