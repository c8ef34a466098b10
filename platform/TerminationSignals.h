// The signals that ask the program to end (SIGINT, SIGTERM) taken as ordinary events: they are blocked
// in every thread and one thread waits for them. Call BlockTerminationSignals in main before any thread
// starts, so that every thread inherits the mask.
#pragma once

// Blocks SIGINT and SIGTERM in the calling thread (and so in every thread it starts afterwards) and
// ignores SIGPIPE, so that a client that goes away cannot end the program.
void BlockTerminationSignals();
// Waits until SIGINT or SIGTERM is sent to the process and returns its number.
// REQUIRES: BlockTerminationSignals was called first.
int WaitForTerminationSignal();
// The signal's name ("SIGINT"), for messages.
const char* GetSignalName(int signalNumber);
// Sends SIGTERM to this process, so that a thread waiting in WaitForTerminationSignal returns.
void EndTerminationWait();
