// What the link of a label printer emulator asks of the emulator it serves: the commands to apply, the
// bytes that answer a query, and where the bytes received, the connection counts and an error go. The
// link calls it on the service thread only.
#pragma once

#include <cstddef>
#include <string>

#include "XStringA.h"

// What happens to a new connection.
enum class EmulatorAcceptMode {
    Accept,       // served
    CloseAtOnce,  // accepted and closed at once, before anything is read
    Refuse,       // nobody listens: the connect is refused
};

// What the service thread is asked to do; a close request is handed over once.
struct EmulatorCommands
{
    bool bStop = false;
    bool bCloseConnections = false;
    bool bReading = true;
    EmulatorAcceptMode acceptMode = EmulatorAcceptMode::Accept;
    std::string strUnasked;  // to send on every connection
    unsigned nSeq = 0;       // the last command included
};

class IEmulatorLinkOwner
{
public:
    virtual ~IEmulatorLinkOwner() = default;

    // The commands asked for since the last call.
    virtual EmulatorCommands TakeCommands() = 0;
    // The commands up to nSeq are in effect.
    virtual void CommandsApplied(unsigned nSeq) = 0;
    // Counts the query and gives the bytes that answer it.
    virtual std::string Answer(int nQuery) = 0;
    // Bytes received that were not part of a query, in order.
    virtual void Record(const char* pBytes, std::size_t nCount) = 0;
    virtual void SetConnectionCounts(int nAccepted, int nOpen) = 0;
    virtual void SetError(const XStringA& strError) = 0;
};
