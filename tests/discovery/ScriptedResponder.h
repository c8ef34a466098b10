// A made-up device for the bad-answer tests: inside the namespace it is started in, it waits for the
// first discovery request of either kind and answers it with a script of datagrams, each from the
// request port or from a socket bound to a source address of its own. Start on the namespace's
// thread; WaitDone from the test thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedResponder
{
public:
    struct Datagram
    {
        std::string strBytes;
        std::string strSource;  // empty: sent from the request port
    };

    explicit ScriptedResponder(std::vector<Datagram> script);
    ~ScriptedResponder();
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    // Opens both request ports in the calling thread's namespace and starts waiting.
    bool Start();
    // True once the whole script was sent, within nTimeoutMs.
    bool WaitDone(int nTimeoutMs);

private:
    void Serve();
    void SendScript(int fdRequest, const void* pSender, unsigned nSenderLength);

    std::vector<Datagram> m_script;
    int m_fdKind1 = -1;
    int m_fdKind2 = -1;
    int m_fdWake = -1;
    std::thread m_thread;

    std::mutex m_mutexDone;
    std::condition_variable m_condDone;
    bool m_bDone = false;
};
