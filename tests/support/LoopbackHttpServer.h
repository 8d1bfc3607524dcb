// A small HTTP/1.1 server on a thread of the test process, bound to
// 127.0.0.1 on a free port. It answers a bounded number of requests, each
// with the response the test gave (optionally after a delay, or never), and
// stops by itself after its time limit.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The constructor opens the socket and starts a thread that handles one connection at a time: read
// the request, store it, then reply or hold the line, then close. Waits are polls of 50 ms, so the
// stop flag and the deadline are noticed soon. The test's thread and the server thread share the
// request list, which m_Mutex guards.
class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string head;   // request line and headers, as received
        std::string body;
    };

    // response: the whole reply sent to each request (status line, headers,
    // body). silent: requests are read but never answered (for timeouts).
    explicit LoopbackHttpServer(std::string response, int maxRequests = 4, int timeLimitMs = 15000, bool silent = false)
        : m_Response(std::move(response)), m_MaxRequests(maxRequests), m_bSilent(silent)
    {
        m_Socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        // Port 0 lets the system pick a free port, and getsockname reads back which one it was. If
        // a step fails, Port() stays 0 and no thread starts, while the destructor still closes a
        // socket that was opened.
        if (m_Socket < 0 || bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_Socket, 8) != 0 || getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
        // Started last, because Serve reads the socket and the deadline without a lock.
        m_Thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        // The order matters: the flag ends the loops, the join waits for them, and then the socket
        // can be closed without the thread still polling it.
        m_bStop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Socket >= 0)
            close(m_Socket);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_Port; }
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

private:
    bool TimeLeft() const { return !m_bStop && std::chrono::steady_clock::now() < m_Deadline; }

    void Serve()
    {
        for (int served = 0; served < m_MaxRequests && TimeLeft();)
        {
            pollfd p{m_Socket, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int client = accept(m_Socket, nullptr, nullptr);
            if (client < 0)
                continue;
            // Counts accepted connections, including those whose request could not be read. Polls
            // that time out do not count.
            ++served;
            Request request;
            if (Read(client, request))
            {
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    // Stored before the reply goes out, so a client that has its response can rely
                    // on finding the request in Requests(). The lock is dropped first, so a silent
                    // wait does not block that call.
                    m_Requests.push_back(request);
                }
                if (m_bSilent)
                    while (TimeLeft() && StillOpen(client))
                        ;
                else
                    Send(client, m_Response);
            }
            close(client);
        }
    }

    bool StillOpen(int client)
    {
        pollfd p{client, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            return true;
        char byte;
        // Peeking leaves the bytes in place. A result of 0 means the client closed its end, which
        // lets a silent server move on before its deadline.
        return recv(client, &byte, 1, MSG_PEEK) > 0;
    }

    bool Read(int client, Request& request)
    {
        std::string data;
        size_t headEnd = std::string::npos;
        size_t bodyLength = 0;
        char buffer[4096];
        while (TimeLeft())
        {
            // The 4 is the blank line's "\r\n\r\n". With a head of 100 bytes and a content length
            // of 5, the request is complete at 109 bytes.
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength)
                break;
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return false;
            data.append(buffer, size_t(got));
            // The whole of the data is searched, not just the new piece, because the blank line
            // may be split between two reads.
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos)
            {
                const std::string head = data.substr(0, headEnd);
                std::string lower = head;
                for (char& c : lower)
                    c = char(tolower(static_cast<unsigned char>(c)));
                const size_t at = lower.find("\r\ncontent-length:");
                // 17 is the length of "\r\ncontent-length:". Lowering the case keeps positions the
                // same, so an offset found in lower also fits head. Without this header the body
                // length stays 0.
                if (at != std::string::npos)
                    bodyLength = size_t(strtoul(head.c_str() + at + 17, nullptr, 10));
            }
        }
        if (headEnd == std::string::npos)
            return false;
        request.head = data.substr(0, headEnd);
        request.body = data.substr(headEnd + 4, bodyLength);
        return true;
    }

    static void Send(int client, const std::string& text)
    {
        size_t sent = 0;
        while (sent < text.size())
        {
            // send may take just part of the text, hence the loop. MSG_NOSIGNAL turns a client
            // that has gone into an error return instead of a SIGPIPE that would end the test
            // process.
            const ssize_t n = send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += size_t(n);
        }
    }

    std::string m_Response;
    int m_MaxRequests;
    bool m_bSilent;
    int m_Socket = -1;
    int m_Port = 0;
    std::chrono::steady_clock::time_point m_Deadline;
    std::atomic<bool> m_bStop{false};
    std::mutex m_Mutex;
    std::vector<Request> m_Requests;
    std::thread m_Thread;
};
