// What the layer above the TCP server keeps with one session (the HTTP layer keeps the request being
// read there). Made on the listen thread before the session is shared with other threads, destroyed
// with the session.
#pragma once

class XSessionData
{
public:
    virtual ~XSessionData() = default;

    // Called once, on the thread that removes the session, after it has left its manager and before
    // the server's Disconnected hook.
    virtual void OnSessionRemoved() {}
    // Any thread: true once the connection's request has been read whole, until it is answered. It then
    // waits for its answer, and neither the request deadline nor the closing of silent sessions for
    // waiting clients applies to it.
    virtual bool IsRequestComplete() const { return false; }
    // Any thread: true on a kept connection whose requests are all answered and whose next request has
    // not begun. It gives way first to a waiting client, and is closed after the keep-alive time.
    virtual bool IsBetweenRequests() const { return false; }
};
