// One UDP socket of a discovery scan: bound to a local address and port, aimed at a remote address and
// port (a broadcast address is allowed), with a receive thread that hands every datagram that arrives,
// one by one and in arrival order, to a data callback together with the interface number the socket
// serves. Create, Send and Close belong to the owner's thread; the callback runs on the receive thread.
#pragma once

#include <array>
#include <functional>

#include "CWakeEvent.h"
#include "XThread.h"

class CUdpSocket
{
public:
    // Longer datagrams are cut to this many bytes.
    static constexpr int kMaxDatagram = 1024;

    // The bytes of one datagram (at most kMaxDatagram), their count and the interface number.
    using DataCallback = std::function<void(const unsigned char* pBytes, int nCount, int nInterface)>;

    CUdpSocket(DataCallback callback, int nInterface);
    // Closes.
    ~CUdpSocket();
    CUdpSocket(const CUdpSocket&) = delete;
    CUdpSocket& operator=(const CUdpSocket&) = delete;

    // Makes the socket (broadcast allowed, address reuse, non-blocking), binds it to the local address
    // and port and starts the receive thread. False, with a trace, when any step fails; nothing is
    // left open then. REQUIRES: not created yet.
    bool Create(const std::array<unsigned char, 4>& addrLocal, int nLocalPort,
                const std::array<unsigned char, 4>& addrRemote, int nRemotePort);
    // Sends one datagram to the remote address: the bytes sent, 0 without a socket or bytes, -1 on failure.
    int Send(const void* pBytes, int nCount);
    // Stops and joins the receive thread and closes the socket. Any number of times.
    void Close();

private:
    static unsigned UdpThreadProc(void* pArgument);
    void UdpThreadLoop();
    // Hands every waiting datagram to the callback; false when the socket is gone.
    bool ReceiveAll();

    DataCallback m_callback;
    int m_nInterface;
    int m_fd = -1;
    std::array<unsigned char, 4> m_addrRemote{};
    int m_nRemotePort = 0;
    CWakeEvent m_eventClose;
    XThread m_UdpThread;
};
