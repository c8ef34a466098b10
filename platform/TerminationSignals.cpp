#include "TerminationSignals.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

sigset_t TerminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void BlockTerminationSignals()
{
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int WaitForTerminationSignal()
{
    const sigset_t set = TerminationSet();
    for (;;) {
        int signalNumber = 0;
        if (sigwait(&set, &signalNumber) == 0) return signalNumber;
    }
}

void EndTerminationWait()
{
    kill(getpid(), SIGTERM);
}

const char* GetSignalName(int signalNumber)
{
    switch (signalNumber) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "signal";
    }
}
