// The HTTP server of the benchmarks: the framework's XHttpServer with a handler that answers every
// request with a small JSON, as the print server's immediate answers do, keeping the connection unless
// the client asked for the close. Runs until it is sent SIGINT or SIGTERM.
//
//   http_bench_server PORT
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "XHttpServer.h"

namespace {

class BenchServer : public XHttpServer
{
public:
    ~BenchServer() override { Stop(); }

protected:
    void HttpRequestReceived(int nHandle, XHttpRequest&) override
    {
        XHttpResponse response;
        response.SetStatus(200);
        response.AddHeader("Content-Type: application/json");
        response.AppendBody("{\"RequestID\":\"1\",\"ResponseID\":\"ABCDEFGH\",\"Result\":\"ready\"}");
        SendAnswer(nHandle, response);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int nPort = argc == 2 ? std::atoi(argv[1]) : 0;
    if (nPort <= 0 || nPort > 65535) {
        std::fprintf(stderr, "usage: http_bench_server PORT\n");
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before any thread starts, so only the wait below receives them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    BenchServer server;
    // The application's name replaces the framework's, as the print server does at start-up.
    XHttpResponse::SetServerName("Ostra Server/1.0");
    if (server.StartUp(nPort) != 0) {
        std::fprintf(stderr, "cannot listen on port %d\n", nPort);
        return 1;
    }
    std::printf("listening on %d\n", server.GetPort());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
