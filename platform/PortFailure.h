// What a failed device call means for the port that made it, read from its error number in one place,
// so that a port acts on the class and never on raw numbers. Safe from any thread.
#pragma once

#include <cerrno>

enum class PortFailure {
    kBusy,        // the device takes or gives nothing just now: try again later
    kOffline,     // the device or the way to it is gone: go off-line and connect again
    kPeerClosed,  // the device ended the connection: close it and connect again
    kFatal,       // the handle itself is unusable (closed, not a socket, a bad argument)
};

// The class of an error number, negative (as the platform wrappers return it) or positive.
inline PortFailure ClassifyPortError(int nError)
{
    switch (nError < 0 ? -nError : nError) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EINTR:
        case ENOBUFS:
            return PortFailure::kBusy;
        case ECONNRESET:
        case ECONNABORTED:
        case EPIPE:
        case ESHUTDOWN:
            return PortFailure::kPeerClosed;
        case EBADF:
        case ENOTSOCK:
        case EINVAL:
        case EFAULT:
        case EOPNOTSUPP:
            return PortFailure::kFatal;
        default:
            return PortFailure::kOffline;
    }
}
