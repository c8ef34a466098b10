// label-printer-emulator: a label printer on 127.0.0.1 (or a pseudo-terminal) for trying the server
// without hardware. Commands on standard input change its behaviour while it runs; SIGINT or SIGTERM
// stop it.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "CDiscoveryResponder.h"
#include "CEmulatorPreview.h"
#include "CLabelPrinterEmulator.h"
#include "GuiRuntime.h"
#include "OstraVersion.h"

namespace {

constexpr const char* kUsage =
    "usage: label-printer-emulator [--listen 127.0.0.1:PORT | --pty] [--model NAME] [--record FILE]\n"
    "                              [--status BYTE] [--receive-buffer BYTES] [--read-rate BYTES]\n"
    "                              [--preview DIR]\n"
    "                              [--discovery KINDS --mac AA:BB:CC:DD:EE:FF --address A.B.C.D]\n"
    "       label-printer-emulator --help | --version\n"
    "Listens on 127.0.0.1:9100 unless told otherwise (addresses outside 127.0.0.0/8 are refused).\n"
    "  --listen ADDRESS:PORT  where to listen (port 0: a free one, which it prints)\n"
    "  --pty                  serve a pseudo-terminal instead, for serial printers (it prints the path)\n"
    "  --model NAME           the model name answered to the model query ^PI0 (default VL-420)\n"
    "  --record FILE          append every byte received, the two queries aside, to FILE\n"
    "  --status BYTE          the status byte answered to the status query ^cu (0x40 or 64; default 0x00)\n"
    "  --receive-buffer BYTES the socket's receive buffer size, to try a printer that reads slowly\n"
    "  --read-rate BYTES      read at most BYTES a second, as a slow printer does\n"
    "  --preview DIR          draw each printed label as DIR/label-0001.png, label-0002.png, ...\n"
    "  --discovery KINDS      answer the network discovery requests of the kinds (1, 2 or 3 for both)\n"
    "                         with the --mac and --address given; only inside a named network namespace\n"
    "                         (ip netns exec NAME ...)\n"
    "  --version              print the version and end\n"
    "  --help, -h             print this text and end\n"
    "Commands on standard input, one a line:\n"
    "  status BYTE   answer the status query with BYTE (0x40 or 64)\n"
    "  model NAME    answer the model query with NAME\n"
    "  counts        print \"ok counts status S model M accepted A\": the queries and connections so far\n"
    "  close         close the open connections\n"
    "  pause         stop reading (the client's writes fill the buffers); resume: read again\n"
    "  refuse        refuse new connections; drop: accept and close them; accept: serve them again\n"
    "  xoff          send XOFF (0x13) to the clients, as a printer whose buffer is full; xon: XON (0x11)\n"
    "  preview       with --preview: draw the label being built as DIR/label-NNNN-in-progress.png\n"
    "  quit          stop, as SIGINT and SIGTERM do\n";

struct Options
{
    std::string strAddress = "127.0.0.1";
    int nPort = 9100;
    bool bPty = false;
    std::string strModel = CLabelPrinterEmulator::kDefaultModel;
    std::string strRecord;
    std::string strPreview;
    int nStatus = 0;
    int nReceiveBuffer = 0;
    int nReadRate = 0;
    int nDiscoveryKinds = 0;
    std::string strMac = "02:00:00:00:00:01";
    std::string strDiscoveryAddress = "127.0.0.1";
};

// A number in decimal or with 0x in hex, within [nMin, nMax].
bool ParseNumber(const std::string& text, int nMin, int nMax, int& nOut)
{
    if (text.empty()) return false;
    char* pEnd = nullptr;
    errno = 0;
    const long nValue = std::strtol(text.c_str(), &pEnd, 0);
    if (errno != 0 || *pEnd != '\0' || nValue < nMin || nValue > nMax) return false;
    nOut = static_cast<int>(nValue);
    return true;
}

bool ParseListen(const std::string& text, Options& options)
{
    const auto nColon = text.rfind(':');
    if (nColon == std::string::npos) return false;
    options.strAddress = text.substr(0, nColon);
    return ParseNumber(text.substr(nColon + 1), 0, 65535, options.nPort);
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string strName = argv[i];
        if (strName == "--pty") {
            options.bPty = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string strValue = argv[++i];
        bool bOk = true;
        if (strName == "--listen") {
            bOk = ParseListen(strValue, options);
        } else if (strName == "--model") {
            options.strModel = strValue;
        } else if (strName == "--record") {
            options.strRecord = strValue;
        } else if (strName == "--preview") {
            options.strPreview = strValue;
        } else if (strName == "--status") {
            bOk = ParseNumber(strValue, 0, 255, options.nStatus);
        } else if (strName == "--discovery") {
            bOk = ParseNumber(strValue, 1, 3, options.nDiscoveryKinds);
        } else if (strName == "--mac") {
            options.strMac = strValue;
        } else if (strName == "--address") {
            options.strDiscoveryAddress = strValue;
        } else if (strName == "--receive-buffer") {
            bOk = ParseNumber(strValue, 0, 64 * 1024 * 1024, options.nReceiveBuffer);
        } else if (strName == "--read-rate") {
            bOk = ParseNumber(strValue, 1, 1024 * 1024 * 1024, options.nReadRate);
        } else {
            bOk = false;
        }
        if (!bOk) return false;
    }
    return true;
}

// The catalogue's geometry of the model, or the default one.
PreviewModel PreviewModelOf(const std::string& strModel)
{
    PreviewModel model;
    PreviewModel::FromCatalogue(strModel.c_str(), model);
    return model;
}

// Carries out one command line; false for "quit".
bool RunCommand(const std::string& strLine, CLabelPrinterEmulator& emulator, CEmulatorPreview* pPreview)
{
    const auto nSpace = strLine.find(' ');
    const std::string strVerb = strLine.substr(0, nSpace);
    const std::string strArgument = nSpace == std::string::npos ? "" : strLine.substr(nSpace + 1);
    int nValue = 0;
    if (strVerb == "quit") return false;
    if (strVerb == "status" && ParseNumber(strArgument, 0, 255, nValue)) {
        emulator.SetStatus(static_cast<unsigned char>(nValue));
    } else if (strVerb == "model" && !strArgument.empty()) {
        emulator.SetModel(strArgument.c_str());
        if (pPreview != nullptr) pPreview->SetModel(PreviewModelOf(strArgument));
    } else if (strVerb == "preview" && pPreview != nullptr) {
        const std::string strPath = pPreview->WriteInProgress();
        if (strPath.empty()) return true;
        std::printf("ok preview %s\n", strPath.c_str());
        std::fflush(stdout);
        return true;
    } else if (strVerb == "counts") {
        std::printf("ok counts status %d model %d accepted %d\n", emulator.GetStatusQueryCount(),
                    emulator.GetModelQueryCount(), emulator.GetAcceptedCount());
        std::fflush(stdout);
        return true;
    } else if (strVerb == "close") {
        emulator.CloseConnections();
    } else if (strVerb == "pause" || strVerb == "resume") {
        emulator.SetReading(strVerb == "resume");
    } else if (strVerb == "xoff" || strVerb == "xon") {
        emulator.SendUnasked(std::string(1, strVerb == "xoff" ? '\x13' : '\x11'));
    } else if (strVerb == "refuse") {
        emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::Refuse);
    } else if (strVerb == "drop") {
        emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::CloseAtOnce);
    } else if (strVerb == "accept") {
        emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::Accept);
    } else if (!strVerb.empty()) {
        std::fprintf(stderr, "unknown command: %s\n", strLine.c_str());
        return true;
    }
    std::printf("ok %s\n", strVerb.c_str());
    std::fflush(stdout);
    return true;
}

// Reads what standard input has; false at "quit". Sets bOpen to false at its end.
bool ReadCommands(std::string& strPending, bool& bOpen, CLabelPrinterEmulator& emulator,
                  CEmulatorPreview* pPreview)
{
    char buffer[512];
    const ssize_t nRead = ::read(STDIN_FILENO, buffer, sizeof(buffer));
    if (nRead < 0 && errno == EINTR) return true;
    if (nRead <= 0) {
        bOpen = false;
        return true;
    }
    strPending.append(buffer, static_cast<std::size_t>(nRead));
    for (auto nEnd = strPending.find('\n'); nEnd != std::string::npos; nEnd = strPending.find('\n')) {
        std::string strLine = strPending.substr(0, nEnd);
        strPending.erase(0, nEnd + 1);
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        if (!RunCommand(strLine, emulator, pPreview)) return false;
    }
    // A line without end that grows past any command is noise.
    if (strPending.size() > 4096) strPending.clear();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("label-printer-emulator %d.%d.%d\n", OSTRA_VERSION_MAJOR, OSTRA_VERSION_MINOR,
                    OSTRA_VERSION_PATCH);
        return 0;
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Block the stop signals before the service thread starts, so that it inherits the mask and the
    // signals reach the signalfd below instead.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const int fdSignal = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (fdSignal < 0) {
        std::perror("signalfd");
        return 1;
    }

    CLabelPrinterEmulator emulator;
    emulator.SetModel(options.strModel.c_str());
    emulator.SetStatus(static_cast<unsigned char>(options.nStatus));
    emulator.SetReceiveBufferSize(options.nReceiveBuffer);
    emulator.SetReadRate(options.nReadRate);
    emulator.SetRecordInMemory(false);
    if (!options.strRecord.empty() && !emulator.SetRecordFile(options.strRecord.c_str())) {
        std::fprintf(stderr, "%s\n", emulator.GetLastError().GetBuffer());
        return 1;
    }
    // Label pictures: vector texts need the GUI object, made here on the main thread.
    std::unique_ptr<CEmulatorPreview> pPreview;
    if (!options.strPreview.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(options.strPreview, error)) {
            std::fprintf(stderr, "--preview: %s is not a folder\n", options.strPreview.c_str());
            return 1;
        }
        StartGuiRuntime(true);
        pPreview = std::make_unique<CEmulatorPreview>(options.strPreview, PreviewModelOf(options.strModel));
        emulator.SetRecordListener(
            [&pPreview](const char* pBytes, std::size_t nCount) { pPreview->Feed(pBytes, nCount); });
    }
    const bool bStarted =
        options.bPty ? emulator.StartPty() : emulator.Start(options.strAddress.c_str(), options.nPort);
    if (!bStarted) {
        std::fprintf(stderr, "%s\n", emulator.GetLastError().GetBuffer());
        return 1;
    }
    CDiscoveryResponder responder;
    if (options.nDiscoveryKinds != 0) {
        responder.SetKinds(options.nDiscoveryKinds);
        if (!responder.SetMac(options.strMac.c_str()) ||
            !responder.SetAddress(options.strDiscoveryAddress.c_str())) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        if (!responder.Start()) {
            std::fprintf(stderr, "%s\n", responder.GetLastError().GetBuffer());
            return 1;
        }
        std::printf("answering discovery kinds %d as %s %s\n", options.nDiscoveryKinds,
                    options.strMac.c_str(), options.strDiscoveryAddress.c_str());
    }
    if (options.bPty) {
        std::printf("serving %s\n", emulator.GetPtyPath().GetBuffer());
    } else {
        std::printf("listening on %s\n", emulator.GetPortName().GetBuffer());
    }
    std::fflush(stdout);

    std::string strPending;
    bool bInputOpen = true;
    for (bool bRunning = true; bRunning;) {
        pollfd fds[2] = {{fdSignal, POLLIN, 0}, {bInputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) break;
        if (fds[1].revents != 0) bRunning = ReadCommands(strPending, bInputOpen, emulator, pPreview.get());
    }
    responder.Stop();
    emulator.Stop();
    ::close(fdSignal);
    pPreview.reset();
    StopGuiRuntime();
    std::printf("stopped after %zu bytes\n", emulator.GetRecordedLength());
    return 0;
}
