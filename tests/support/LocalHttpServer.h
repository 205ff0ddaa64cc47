#ifndef SITEPOS_TEST_LOCALHTTPSERVER_H
#define SITEPOS_TEST_LOCALHTTPSERVER_H

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sitepos_test {

// A scripted server on 127.0.0.1 (ephemeral port) that serves one connection
// at a time from its own thread. Each connection takes the next reply in the
// script; with none left it is closed after the request has been read.
// Everything it does is bounded in time, so a faulty client cannot hang a test.
class LocalHttpServer {
public:
    struct Reply {
        std::string head;   // sent first, as is
        int stallMs = 0;    // then hold the connection this long (ends early when the client leaves)
        std::string tail;   // then sent before closing
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // False when no socket could be bound.
    bool Start();
    void Stop();

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by path (which should start with '/').
    std::string Url(const std::string& path) const;

    void Push(const Reply& reply);
    void Push(const std::string& head) { Push(Reply{head, 0, std::string()}); }

    // The bytes of every request received so far, in order.
    std::vector<std::string> Requests() const;
    int ConnectionCount() const;

    // A port on 127.0.0.1 on which nothing listens (connections are refused).
    static int UnusedPort();

private:
    void Run();
    void Serve(int fd);

    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::deque<Reply> m_script;
    std::vector<std::string> m_requests;
    int m_connections = 0;
};

} // namespace sitepos_test

#endif
