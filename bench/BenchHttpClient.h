// One HTTP exchange with the server on 127.0.0.1 for the benchmark tools: sends a request on a new
// connection and reads the answer up to the server's close. Blocking, with a guard time-out far beyond
// any answer's time. One thread per client.
#pragma once

#include <chrono>
#include <string>

#include "CNetSocket.h"

class BenchHttpClient
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kGuardMs = 600000;

    // A POST (or, with an empty body and method "GET", a GET) of path; the answer's body, or empty with
    // ok false when the connection failed. lastByte gets the moment the request's last byte was sent.
    static std::string Exchange(int port, const char* method, const std::string& path,
                                const std::string& body, bool& ok, Clock::time_point* lastByte = nullptr)
    {
        ok = false;
        CNetSocket socket;
        if (socket.Create() != 0) return {};
        int started = socket.StartConnect("127.0.0.1", port);
        if (started == -EINPROGRESS) {
            if (socket.WaitWritable(kGuardMs, -1, nullptr) != NetWait::kReady ||
                socket.TakePendingError() != 0)
                return {};
        } else if (started != 0) {
            return {};
        }
        std::string request =
            std::string(method) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!body.empty()) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        request += "\r\n" + body;
        for (std::size_t at = 0; at < request.size();) {
            const int sent = socket.Send(request.data() + at, static_cast<int>(request.size() - at));
            if (sent == -EAGAIN) {
                socket.WaitWritable(kGuardMs, -1, nullptr);
                continue;
            }
            if (sent <= 0) return {};
            at += static_cast<std::size_t>(sent);
        }
        if (lastByte != nullptr) *lastByte = Clock::now();
        std::string answer;
        char buffer[16384];
        for (;;) {
            const int received = socket.Receive(buffer, sizeof(buffer));
            if (received == -EAGAIN) {
                if (socket.WaitReadable(kGuardMs, -1, nullptr) != NetWait::kReady) return {};
                continue;
            }
            if (received <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(received));
        }
        const auto end = answer.find("\r\n\r\n");
        if (end == std::string::npos) return {};
        ok = answer.compare(0, 12, "HTTP/1.1 200") == 0;
        std::string text = answer.substr(end + 4);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    // The value of a member of a flat JSON answer ("Result", "ResponseID"), without quotes.
    static std::string Member(const std::string& json, const std::string& name)
    {
        const std::string key = "\"" + name + "\":";
        auto at = json.find(key);
        if (at == std::string::npos) return {};
        at += key.size();
        if (at < json.size() && json[at] == '"') ++at;
        const auto end = json.find_first_of("\",}", at);
        return json.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
};
