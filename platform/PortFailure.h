// The one table of what a failed device call means for the port that made it (network, serial,
// Bluetooth, parallel and USB alike): for each error number the kind of failure and what the port does
// about it, so that a port acts on the table and never on raw numbers. Safe from any thread.
#pragma once

enum class PortFailure {
    kBusy,        // nothing is wrong, the device takes or gives nothing just now (or another holds it)
    kOffline,     // the device, or the way to it, does not answer now
    kGone,        // the device went away (unplugged, hung up, its driver let go of it)
    kPeerClosed,  // the other end ended the connection
    kFatal,       // the handle or the call itself is unusable (closed, no rights, a bad argument)
};

enum class PortAction {
    kRetry,      // keep the handle and make the call again later
    kReopen,     // the handle is dead: close it and open the device again
    kGoOffline,  // report the port off-line until the device answers again
    kFail,       // the call does not fit the handle: fail it and change nothing
};

struct PortFailureRule
{
    PortFailure kind;
    PortAction action;
};

// The rule for an error number, negative (as the platform wrappers return it) or positive. A number
// the table does not list is a fatal failure after which the port goes off-line.
PortFailureRule LookUpPortFailure(int nError);

inline PortFailure ClassifyPortError(int nError)
{
    return LookUpPortFailure(nError).kind;
}

inline PortAction PortActionFor(int nError)
{
    return LookUpPortFailure(nError).action;
}

// The kind in a word for the trace: "busy", "off-line", "gone", "peer closed" or "failed".
const char* PortFailureText(PortFailure kind);
