/*
 * Checks the label printer emulator from the outside, over loopback sockets, over a
 * pseudo-terminal and as a separate program started with fork and execl. The tests send print data
 * mixed with status and model queries, read the answers through Client, and compare what the
 * emulator recorded with what was sent. Since the emulator works in parallel with the test, a
 * check of its record follows a wait or an answer that proves the bytes were handled. The program
 * tests read the port from its first output line.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "CLabelPrinterEmulator.h"
#include "TempFolder.h"

namespace {

// Upper limit for a single wait. A wait that succeeds returns early, so a high value costs time
// only when a test fails.
constexpr int kWaitMs = 5000;

// A plain loopback client, the way a printer's user would talk to it.
class Client
{
public:
    ~Client()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    // 0 when connected, else the errno of the connect.
    int Connect(int nPort)
    {
        // The socket is stored before the connect, so the destructor closes it after a refused
        // connect too. Call this once per client, since the destructor closes only the descriptor
        // stored last.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(nPort));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 ? 0 : errno;
    }
    void Send(const std::string& bytes) const
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would end
        // the whole test program. A failed ASSERT leaves only this helper, and the calling test
        // goes on.
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    }
    // Up to nCount bytes, waiting at most kWaitMs for them; fewer at the end of the stream.
    std::string Receive(std::size_t nCount) const { return ReceiveFrom(m_fd, nCount); }
    // True when the emulator closed the connection (end of stream or reset) within kWaitMs.
    bool SeesClose() const
    {
        // End of stream and reset both wake the poll; recv then gives 0 or -1. A waiting data byte
        // gives 1, is consumed, and counts as not closed.
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, kWaitMs) != 1) return false;
        char c = 0;
        return ::recv(m_fd, &c, 1, 0) <= 0;
    }
    int Fd() const { return m_fd; }

    // Static and based on read, so the same loop serves sockets, the pseudo-terminal and the pipes
    // of the program tests. The time limit starts anew for each chunk.
    static std::string ReceiveFrom(int fd, std::size_t nCount)
    {
        std::string bytes;
        while (bytes.size() < nCount) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, kWaitMs) != 1) break;
            char buffer[256];
            // Never asks for more than is still missing, so bytes of a later answer stay in the
            // descriptor for the next call.
            const ssize_t n = ::read(fd, buffer, std::min(sizeof(buffer), nCount - bytes.size()));
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

private:
    int m_fd = -1;
};

// Data that shows lost or shifted blocks: i * 7 alone repeats every 256 bytes, and i / 251 breaks
// that (byte 0 is 0, byte 256 is 1). Neighbouring bytes differ by 7 or 8, so '^' is followed by
// 'e' or 'f' and the data never forms a query.
std::string Pattern(std::size_t nCount)
{
    std::string bytes;
    for (std::size_t i = 0; i < nCount; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 251) & 0xFF));
    return bytes;
}

class CLabelPrinterEmulatorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_emulator.Start()) << m_emulator.GetLastError().GetBuffer(); }

    CLabelPrinterEmulator m_emulator;
};

TEST_F(CLabelPrinterEmulatorTest, AnswersQueriesAndRecordsEverythingElseInOrder)
{
    Client client;
    ASSERT_EQ(0, client.Connect(m_emulator.GetPort()));
    // The kernel completes a connect before the emulator accepts it, so the accepted count has to
    // be waited for.
    EXPECT_TRUE(m_emulator.WaitForAccepted(1, kWaitMs));

    client.Send("^cu\r\n");
    // Built with a length, because the literal "\0" would compare as an empty string.
    EXPECT_EQ(std::string(1, '\0'), client.Receive(1));
    client.Send("^PI0\r\n");
    EXPECT_EQ("VL-420\r\n", client.Receive(8));

    // Queries inside print data, one cut across two writes, and near-misses that are only data.
    m_emulator.SetStatus(0x40);
    m_emulator.SetModel("QT-80");
    client.Send("SS3\r\n^c");
    client.Send("u\r\nP1,1\r\n^cx^PI1\r\n^^PI0\r\n");
    EXPECT_EQ("\x40QT-80\r\n", client.Receive(8));
    // The 21 bytes are SS3 with its line end (5), P1,1 with its line end (6), ^cx (3), ^PI1 with
    // its line end (6) and the first of the two carets (1). The second caret starts a real query
    // and is not recorded.
    ASSERT_TRUE(m_emulator.WaitForRecorded(21, kWaitMs));
    EXPECT_EQ("SS3\r\nP1,1\r\n^cx^PI1\r\n^", m_emulator.GetRecorded());
    // Both counts include the queries sent before the status and model were changed.
    EXPECT_EQ(2, m_emulator.GetStatusQueryCount());
    EXPECT_EQ(2, m_emulator.GetModelQueryCount());

    // A query start left at the end of a connection is recorded when the connection ends.
    client.Send("end^PI");
    ::shutdown(client.Fd(), SHUT_WR);
    ASSERT_TRUE(m_emulator.WaitForRecorded(27, kWaitMs));
    EXPECT_EQ("SS3\r\nP1,1\r\n^cx^PI1\r\n^end^PI", m_emulator.GetRecorded());
    EXPECT_TRUE(m_emulator.WaitForOpenConnections(0, kWaitMs));
}

TEST_F(CLabelPrinterEmulatorTest, ClosesAndRefusesConnectionsOnCommand)
{
    Client first;
    ASSERT_EQ(0, first.Connect(m_emulator.GetPort()));
    // Without this wait the close command could run before the emulator has accepted the
    // connection, and would find nothing to close.
    ASSERT_TRUE(m_emulator.WaitForOpenConnections(1, kWaitMs));
    m_emulator.CloseConnections();
    EXPECT_TRUE(first.SeesClose());

    // Closed right after the connect: the connect succeeds, then the stream ends.
    m_emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::CloseAtOnce);
    Client second;
    ASSERT_EQ(0, second.Connect(m_emulator.GetPort()));
    EXPECT_TRUE(second.SeesClose());

    // Nobody listens: the connect is refused. Then served again on the same port.
    m_emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::Refuse);
    Client refused;
    EXPECT_EQ(ECONNREFUSED, refused.Connect(m_emulator.GetPort()));
    m_emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::Accept);
    Client third;
    ASSERT_EQ(0, third.Connect(m_emulator.GetPort()));
    third.Send("^cu\r\n");
    EXPECT_EQ(std::string(1, '\0'), third.Receive(1));
}

TEST(CLabelPrinterEmulatorPauseTest, PausedReadingFillsTheBuffersAndLosesNothing)
{
    CLabelPrinterEmulator emulator;
    // Small buffers on both sides make the kernel refuse data long before the 4 MiB are written.
    emulator.SetReceiveBufferSize(4096);
    ASSERT_TRUE(emulator.Start());
    // Switched off before the client connects, so that no byte is read early and the recorded
    // length can be checked against 0.
    emulator.SetReading(false);
    Client client;
    ASSERT_EQ(0, client.Connect(emulator.GetPort()));
    int nSmall = 4096;
    ::setsockopt(client.Fd(), SOL_SOCKET, SO_SNDBUF, &nSmall, sizeof(nSmall));
    ::fcntl(client.Fd(), F_SETFL, O_NONBLOCK);

    // Write until the kernel takes no more: the printer is not reading.
    const std::string data = Pattern(4 * 1024 * 1024);
    std::size_t nSent = 0;
    while (nSent < data.size()) {
        const ssize_t n = ::send(client.Fd(), data.data() + nSent, data.size() - nSent, MSG_NOSIGNAL);
        if (n < 0) break;
        nSent += static_cast<std::size_t>(n);
    }
    // EAGAIN is the non-blocking socket's sign of full buffers. Keep this check directly behind
    // the loop, as another call could change errno.
    ASSERT_EQ(EAGAIN, errno);
    ASSERT_LT(nSent, data.size());
    EXPECT_EQ(0u, emulator.GetRecordedLength());

    emulator.SetReading(true);
    ::fcntl(client.Fd(), F_SETFL, 0);
    // The socket is blocking again, so this one send waits until the kernel has taken the whole
    // rest, which Send requires.
    client.Send(data.substr(nSent));
    ASSERT_TRUE(emulator.WaitForRecorded(data.size(), kWaitMs));
    // Compared inside EXPECT_TRUE so that a mismatch does not print 4 MiB.
    EXPECT_TRUE(emulator.GetRecorded() == data);
}

TEST(CLabelPrinterEmulatorStartTest, ServesOnlyLoopbackAddresses)
{
    struct Row
    {
        const char* address;
        bool bServed;
    };
    const Row rows[] = {
        {"127.0.0.1", true}, {"127.0.0.2", true},  {"0.0.0.0", false}, {"192.168.0.10", false},
        {"::1", false},      {"localhost", false}, {"127.0.0", false}, {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        CLabelPrinterEmulator emulator;
        EXPECT_EQ(row.bServed, emulator.Start(row.address, 0));
        EXPECT_EQ(row.bServed, emulator.GetPort() != 0);
        if (!row.bServed) {
            // The error has to name the permitted network, which tells a refused address from a
            // failed bind.
            EXPECT_NE(-1, emulator.GetLastError().Find("127.0.0.0/8"));
        }
    }
    CLabelPrinterEmulator emulator;
    ASSERT_TRUE(emulator.Start());
    // A running emulator cannot be started again, and a second one cannot take a port in use.
    EXPECT_FALSE(emulator.Start());
    CLabelPrinterEmulator second;
    EXPECT_FALSE(second.Start("127.0.0.1", emulator.GetPort()));
}

TEST(CLabelPrinterEmulatorPtyTest, ServesAPseudoTerminal)
{
    TempFolder folder;
    CLabelPrinterEmulator emulator;
    ASSERT_TRUE(emulator.SetRecordFile(folder.File("record.bin").c_str()));
    emulator.SetStatus(0x08);
    ASSERT_TRUE(emulator.StartPty()) << emulator.GetLastError().GetBuffer();
    const int fd = ::open(emulator.GetPtyPath().GetBuffer(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Raw mode keeps the bytes unchanged. A terminal's default mode would write each line feed as
    // CR LF and hold back the status byte until a line end.
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);

    const std::string job = "SS3\r\n" + Pattern(1000) + "P1\r\n";
    // Job and query go out in one write of 1009 + 5 bytes; the record must hold the 1009 alone.
    ASSERT_EQ(static_cast<ssize_t>(job.size() + 5), ::write(fd, (job + "^cu\r\n").data(), job.size() + 5));
    EXPECT_EQ("\x08", Client::ReceiveFrom(fd, 1));
    ASSERT_TRUE(emulator.WaitForRecorded(job.size(), kWaitMs));
    EXPECT_TRUE(emulator.GetRecorded() == job);
    // Closing connections leaves the terminal served.
    emulator.CloseConnections();
    ASSERT_EQ(5, ::write(fd, "^cu\r\n", 5));
    EXPECT_EQ("\x08", Client::ReceiveFrom(fd, 1));
    ::close(fd);
    // The file is compared after the stop, when nothing more is written to it.
    emulator.Stop();
    EXPECT_TRUE(TempFolder::Read(folder.File("record.bin")) == job);
}

// The program: serves until SIGTERM, writes what it received to the record file, and refuses to
// listen outside the loopback network.
TEST(LabelPrinterEmulatorProgramTest, RunsUntilTerminatedAndRecordsToItsFile)
{
    TempFolder folder;
    const std::string record = folder.File("job.prn");
    int pipeOut[2];
    // The dup2 copy in the child does not inherit O_CLOEXEC, so the started program keeps its
    // standard output but not the original pipe ends.
    ASSERT_EQ(0, ::pipe2(pipeOut, O_CLOEXEC));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The _exit is reached only if execl fails. It ends the child at once, so that no second copy
    // of the test program goes on with the tests.
    if (pid == 0) {
        ::dup2(pipeOut[1], STDOUT_FILENO);
        ::execl(LABEL_PRINTER_EMULATOR, LABEL_PRINTER_EMULATOR, "--listen", "127.0.0.1:0", "--model", "ZR-1",
                "--status", "0x10", "--record", record.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeOut[1]);
    std::string banner;
    // Reads byte by byte up to the line end. An empty result means a timeout or an ended program,
    // and the check below then shows what had arrived.
    while (banner.find('\n') == std::string::npos) {
        const std::string more = Client::ReceiveFrom(pipeOut[0], 1);
        if (more.empty()) break;
        banner += more;
    }
    ASSERT_EQ(0u, banner.find("listening on 127.0.0.1:")) << banner;
    const int nPort = std::stoi(banner.substr(banner.find(':') + 1));

    Client client;
    ASSERT_EQ(0, client.Connect(nPort));
    client.Send("^PI0\r\nlabel data^cu\r\n");
    // Six bytes of model answer and one status byte. The status query stands last, so its answer
    // proves that the label data was handled before SIGTERM is sent.
    EXPECT_EQ("ZR-1\r\n\x10", client.Receive(7));
    ASSERT_EQ(0, ::kill(pid, SIGTERM));
    int nStatus = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &nStatus, 0));
    // A program ended by the signal itself would fail WIFEXITED, so this also shows that it
    // handles SIGTERM.
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
    EXPECT_EQ("label data", TempFolder::Read(record));
    ::close(pipeOut[0]);

    const pid_t refused = ::fork();
    ASSERT_GE(refused, 0);
    if (refused == 0) {
        ::execl(LABEL_PRINTER_EMULATOR, LABEL_PRINTER_EMULATOR, "--listen", "10.1.2.3:9100",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_EQ(refused, ::waitpid(refused, &nStatus, 0));
    // Exit code 1 is the program's own refusal; 127 would mean that it could not be started.
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1) << nStatus;
}

// With --preview the program draws each printed label as a PNG file with a running number, and its
// "preview" command draws the label being built.
TEST(LabelPrinterEmulatorProgramTest, DrawsPrintedLabelsIntoThePreviewFolder)
{
    TempFolder folder;
    // The write end of pipeIn stays open here until the program has exited, so its standard input
    // does not end before the quit command.
    int pipeIn[2], pipeOut[2];
    ASSERT_EQ(0, ::pipe2(pipeIn, O_CLOEXEC));
    ASSERT_EQ(0, ::pipe2(pipeOut, O_CLOEXEC));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(pipeIn[0], STDIN_FILENO);
        ::dup2(pipeOut[1], STDOUT_FILENO);
        ::execl(LABEL_PRINTER_EMULATOR, LABEL_PRINTER_EMULATOR, "--listen", "127.0.0.1:0", "--preview",
                folder.Path().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeIn[0]);
    ::close(pipeOut[1]);
    // One line of the program's standard output.
    auto readLine = [&] {
        std::string line;
        while (line.find('\n') == std::string::npos) {
            const std::string more = Client::ReceiveFrom(pipeOut[0], 1);
            if (more.empty()) break;
            line += more;
        }
        return line;
    };
    const std::string banner = readLine();
    ASSERT_EQ(0u, banner.find("listening on 127.0.0.1:")) << banner;
    const int nPort = std::stoi(banner.substr(banner.find(':') + 1));

    Client client;
    ASSERT_EQ(0, client.Connect(nPort));
    // The two P1,1 commands give labels 1 and 2. The box drawn after the second one belongs to
    // label 3, which is still being built when the preview is asked for.
    const std::string job =
        "SW200\r\nSL100,0,G,0\r\nBD0,0,50,50,O\r\nP1,1\r\nBD0,0,9,9,O\r\nP1,1\r\nBD5,5,9,9,O\r\n";
    client.Send(job + "^cu\r\n");
    // The status answer comes after every byte before it was recorded, and so drawn.
    EXPECT_EQ(std::string(1, '\0'), client.Receive(1));
    ASSERT_EQ(8, ::write(pipeIn[1], "preview\n", 8));
    EXPECT_EQ("ok preview " + folder.File("label-0003-in-progress.png") + "\n", readLine());
    for (const char* pszName : {"label-0001.png", "label-0002.png", "label-0003-in-progress.png"}) {
        SCOPED_TRACE(pszName);
        // A PNG file starts with these four bytes. A missing file reads as empty and fails the
        // check too.
        EXPECT_EQ(0u, TempFolder::Read(folder.File(pszName)).find("\x89PNG"));
    }
    ASSERT_EQ(5, ::write(pipeIn[1], "quit\n", 5));
    int nStatus = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &nStatus, 0));
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
    ::close(pipeIn[1]);
    ::close(pipeOut[0]);
}

}  // namespace
