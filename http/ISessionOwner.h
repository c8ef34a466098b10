// What a session tells the manager that holds it: that it keeps bytes to send, and that it closed.
// A session calls these from any thread, with no lock of its own held.
#pragma once

class ISessionOwner
{
public:
    virtual ~ISessionOwner() = default;

    // Bytes are kept with a session: the manage thread adds the socket's room to its next wait.
    virtual void Wake() = 0;
    // The session of that handle closed itself: take it out and report it. Nothing for a handle
    // already taken out.
    virtual void RemoveSession(int nHandle) = 0;
};
