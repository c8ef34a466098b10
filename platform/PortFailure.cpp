#include "PortFailure.h"

#include <cerrno>

namespace {

struct Row
{
    int nError;
    PortFailureRule rule;
};

constexpr PortFailureRule kBusyRetry{PortFailure::kBusy, PortAction::kRetry};
constexpr PortFailureRule kOfflineRule{PortFailure::kOffline, PortAction::kGoOffline};
constexpr PortFailureRule kGoneReopen{PortFailure::kGone, PortAction::kReopen};
constexpr PortFailureRule kPeerReopen{PortFailure::kPeerClosed, PortAction::kReopen};
constexpr PortFailureRule kFatalReopen{PortFailure::kFatal, PortAction::kReopen};
constexpr PortFailureRule kFatalFail{PortFailure::kFatal, PortAction::kFail};

// EWOULDBLOCK is EAGAIN on Linux.
constexpr Row kRows[] = {
    // Try again later: an interrupted or full call, or a node another program (or opener) holds.
    {EAGAIN, kBusyRetry},
    {EINTR, kBusyRetry},
    {ENOBUFS, kBusyRetry},
    {EBUSY, kBusyRetry},
    // The printer does not take bytes in time, is out of paper, or the network does not reach it.
    {ETIMEDOUT, kOfflineRule},
    {ENOSPC, kOfflineRule},
    {ECONNREFUSED, kOfflineRule},
    {EHOSTUNREACH, kOfflineRule},
    {ENETUNREACH, kOfflineRule},
    {ENETDOWN, kOfflineRule},
    {EHOSTDOWN, kOfflineRule},
    // An unplugged or hung-up device: its handle fails for good, only a new open can help.
    {EIO, kGoneReopen},
    {ENODEV, kGoneReopen},
    {ENXIO, kGoneReopen},
    {ENOENT, kGoneReopen},
    {ESHUTDOWN, kGoneReopen},
    // The printer closed or reset the connection: connect again.
    {EPIPE, kPeerReopen},
    {ECONNRESET, kPeerReopen},
    {ECONNABORTED, kPeerReopen},
    // The handle was closed or cancelled under the call, or access to the node was taken away.
    {EBADF, kFatalReopen},
    {ECANCELED, kFatalReopen},
    {EACCES, kFatalReopen},
    {EPERM, kFatalReopen},
    // A call that does not fit the handle: a new open would fail the same way.
    {ENOTSOCK, kFatalFail},
    {EINVAL, kFatalFail},
    {EFAULT, kFatalFail},
    {EOPNOTSUPP, kFatalFail},
};

}  // namespace

PortFailureRule LookUpPortFailure(int nError)
{
    const int nPositive = nError < 0 ? -nError : nError;
    for (const Row& row : kRows) {
        if (row.nError == nPositive) return row.rule;
    }
    return {PortFailure::kFatal, PortAction::kGoOffline};
}

const char* PortFailureText(PortFailure kind)
{
    switch (kind) {
        case PortFailure::kBusy:
            return "busy";
        case PortFailure::kOffline:
            return "off-line";
        case PortFailure::kGone:
            return "gone";
        case PortFailure::kPeerClosed:
            return "peer closed";
        case PortFailure::kFatal:
            break;
    }
    return "failed";
}
