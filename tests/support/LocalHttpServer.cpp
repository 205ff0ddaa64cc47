/*
 * Runs a small scripted HTTP peer on a background thread. Start opens a loopback listener and
 * launches Run, which accepts connections one by one and hands each to Serve; Serve records the
 * request, takes the next scripted reply and sends it in two parts with an optional pause between.
 * The script, the recorded requests and the connection count are shared with the test thread under
 * one mutex, and an atomic flag ends the loops. Waits are cut into short polls so that Stop is
 * noticed quickly.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace sitepos_test {

namespace {

using Clock = std::chrono::steady_clock;

// No server outlives this, whatever the client does.
const auto kLifetime = std::chrono::seconds(60);
const int kRequestReadMs = 5000;
// Longest single poll, and so roughly the delay before a waiting loop sees m_stop.
const int kTickMs = 20;

int MsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative time-out as "wait for ever".
    return left > 0 ? static_cast<int>(left) : 0;
}

bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return; otherwise SIGPIPE could end the whole test process.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Length of the announced request body, 0 when none.
size_t BodyLength(const std::string& head)
{
    const char* field = "Content-Length:";
    size_t at = head.find(field);
    if (at == std::string::npos) {
        return 0;
    }
    // strtoul skips the blank and stops at the line end, so "Content-Length: 12" gives 12; text
    // that is no number gives 0.
    return static_cast<size_t>(std::strtoul(head.c_str() + at + std::strlen(field), nullptr, 10));
}

} // namespace

LocalHttpServer::LocalHttpServer() = default;

LocalHttpServer::~LocalHttpServer()
{
    Stop();
}

// Call Stop before starting again: assigning to m_thread while it is still joinable would
// terminate the process.
bool LocalHttpServer::Start()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0) {
        return false;
    }
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_stop = false;
    // Started last, when the flag is reset and the socket already listens. A client may connect as
    // soon as Start returns and waits in the backlog until it is accepted.
    m_thread = std::thread(&LocalHttpServer::Run, this);
    return true;
}

// Joins before closing, so that Run never polls a descriptor that is closed or already reused. It
// does nothing harmful when called twice or without a successful Start. Script and recorded
// requests are kept.
void LocalHttpServer::Stop()
{
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
    }
}

std::string LocalHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// The reply must be in the script before the server has finished reading the request it is meant
// for; otherwise that connection is closed unanswered.
void LocalHttpServer::Push(const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back(reply);
}

std::vector<std::string> LocalHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Counted on accept, before the request is read, so it can be ahead of Requests().size().
int LocalHttpServer::ConnectionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

// Returns 0 when no port could be obtained.
int LocalHttpServer::UnusedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    // Bound but never listening, then released: nothing accepts on it.
    ::close(fd);
    return port;
}

void LocalHttpServer::Run()
{
    const auto deadline = Clock::now() + kLifetime;
    while (!m_stop && Clock::now() < deadline) {
        pollfd p{m_listen, POLLIN, 0};
        int r = ::poll(&p, 1, kTickMs);
        if (r <= 0) {
            continue;
        }
        int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        Serve(fd);
        ::close(fd);
    }
}

void LocalHttpServer::Serve(int fd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_connections;
    }

    // Read the request: the header, then the body it announces.
    std::string request;
    const auto readDeadline = Clock::now() + std::chrono::milliseconds(kRequestReadMs);
    // npos stands for "header not complete yet" and keeps the loop reading.
    size_t wanted = std::string::npos;
    while (!m_stop && request.size() < wanted && MsLeft(readDeadline) > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kTickMs) <= 0) {
            continue;
        }
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            break;
        }
        request.append(chunk, static_cast<size_t>(n));
        // Searches the whole request again because the blank line may be split between two chunks.
        size_t end = request.find("\r\n\r\n");
        if (wanted == std::string::npos && end != std::string::npos) {
            // With 40 bytes before the blank line and a body of 12, wanted is 40 + 4 + 12 = 56.
            wanted = end + 4 + BodyLength(request.substr(0, end));
        }
    }

    Reply reply;
    bool scripted = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded even when incomplete, and before any reply is sent, so a client that has its
        // answer will find its request in Requests(). The lock is released before sending and
        // stalling, which leaves the test thread free to call Push.
        m_requests.push_back(request);
        if (!m_script.empty()) {
            reply = m_script.front();
            m_script.pop_front();
            scripted = true;
        }
    }
    // An empty head counts as sent, which allows a reply that stalls before its first byte.
    if (!scripted || !SendAll(fd, reply.head)) {
        return;
    }

    // Hold the connection, draining what the client sends, until the stall ends or it leaves.
    const auto stallEnd = Clock::now() + std::chrono::milliseconds(reply.stallMs);
    while (!m_stop && MsLeft(stallEnd) > 0) {
        pollfd p{fd, POLLIN, 0};
        int wait = MsLeft(stallEnd) < kTickMs ? MsLeft(stallEnd) : kTickMs;
        if (::poll(&p, 1, wait) <= 0) {
            continue;
        }
        char chunk[256];
        // The client has closed or failed, so the tail is dropped. When Stop ends the stall
        // instead, the tail is still sent.
        if (::recv(fd, chunk, sizeof chunk, 0) <= 0) {
            return;
        }
    }
    SendAll(fd, reply.tail);
}

} // namespace sitepos_test
