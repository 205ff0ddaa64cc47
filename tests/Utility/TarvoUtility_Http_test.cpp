/*
 * Drives the HTTP client against a scripted server on the loopback address and checks the bytes
 * sent, the body or error returned, and the status kept afterwards. A test queues replies with
 * Push, makes a request, then reads the result, http_strerror() and http_getStaut(); the last two
 * describe the latest request, so they are read before the next one. Timeout, redirect limit, user
 * agent and referer are shared by the whole process, which is why the fixture resets them before a
 * test. It also compares the number of open descriptors before and after, so a path that forgets
 * to close its connection fails even if its result is right.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/LocalHttpServer.h"
#include "Utility/TarvoUtility_Http.h"

namespace {

using sitepos_test::LocalHttpServer;

// Counts the entries of /proc/self/fd, which exists on Linux. The iterator's own descriptor is
// included in each count and cancels out when two are compared. Errors are not reported: a
// directory that cannot be opened counts as 0.
int OpenDescriptors()
{
    std::error_code ignored;
    int n = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ignored), end; it != end; it.increment(ignored)) {
        ++n;
    }
    return n;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to be running before the descriptors are counted, so that its listening
        // socket belongs to the baseline.
        ASSERT_TRUE(server.Start());
        ResetSettings();
        descriptors = OpenDescriptors();
    }

    // Back to the initial settings; every wait is bounded.
    static void ResetSettings()
    {
        http_setTimeout(2);
        http_setRedirects(1);
        http_setUserAgent(nullptr);
        // Must come after http_setUserAgent(nullptr), because that call makes the client omit the
        // User-Agent line. Clearing the flag last brings the default agent back.
        hideUserAgent = 0;
        http_setReferer(nullptr);
    }

    // Every way out of a request closes its connection. The server thread
    // closes its own end just after replying, so allow it a moment.
    void TearDown() override
    {
        http_setUserAgent(nullptr);
        int open = OpenDescriptors();
        // Polls for at most 100 * 20 ms = 2 seconds and stops as soon as the count is back at the
        // baseline.
        for (int i = 0; i < 100 && open > descriptors; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            open = OpenDescriptors();
        }
        EXPECT_EQ(open, descriptors) << "a request left a descriptor open";
    }

    std::string HostLine() const { return "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"; }

    // Fetches into a buffer of the given capacity; the body on success.
    int Fetch(const std::string& url, int capacity, std::string* body = nullptr)
    {
        // The extra byte keeps the vector non-empty even at capacity 0, so data() is usable; the
        // client is told only the capacity itself.
        std::vector<char> buffer(static_cast<size_t>(capacity) + 1);
        int n = http_fetch(url.c_str(), buffer.data(), capacity);
        if (body != nullptr && n >= 0) {
            // Copies by the returned length, not up to a terminator, since a body may fill the
            // buffer exactly.
            body->assign(buffer.data(), static_cast<size_t>(n));
        }
        return n;
    }

    LocalHttpServer server;
    // Baseline taken at the end of SetUp; TearDown expects the same number again.
    int descriptors = 0;
};

const char kOk[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

TEST_F(HttpClientTest, SendsExactRequestBytes)
{
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas in the table capture nothing.
        void (*setup)();
        std::string path;  // appended to "http://127.0.0.1:<port>"
        std::string requestLine;
        std::string middle;  // between the Host line and "Connection: Close"
    };
    const std::string longPath = "/" + std::string(3000, 'p');
    const std::vector<Case> cases = {
        {"path", [] {}, "/a/b.json", "GET /a/b.json HTTP/1.0\r\n", "User-Agent: HTTP Fetcher/1.1.0\r\n"},
        {"no path", [] {}, "", "GET / HTTP/1.0\r\n", "User-Agent: HTTP Fetcher/1.1.0\r\n"},
        {"own user agent", [] { http_setUserAgent("probe/2"); }, "/x", "GET /x HTTP/1.0\r\n",
         "User-Agent: probe/2\r\n"},
        {"user agent hidden", [] { http_setUserAgent(nullptr); }, "/x", "GET /x HTTP/1.0\r\n", ""},
        {"referer", [] { http_setReferer("http://r/"); }, "/x", "GET /x HTTP/1.0\r\n",
         "Referer: http://r/\r\nUser-Agent: HTTP Fetcher/1.1.0\r\n"},
        {"request grows its buffer", [] {}, longPath, "GET " + longPath + " HTTP/1.0\r\n",
         "User-Agent: HTTP Fetcher/1.1.0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings outlive a request, so without this the agent or referer of one row would show
        // up in the next.
        ResetSettings();
        c.setup();
        server.Push(kOk);
        std::string body;
        ASSERT_EQ(Fetch(server.Url(c.path), 64, &body), 2);
        EXPECT_EQ(body, "ok");
        std::vector<std::string> requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        // Compares the whole request, which fixes the order of the fields too: Host, Referer,
        // User-Agent, Connection. The server keeps the requests of earlier rows, so only the last
        // is examined.
        EXPECT_EQ(requests.back(), c.requestLine + HostLine() + c.middle + "Connection: Close\r\n\r\n");
    }
}

TEST_F(HttpClientTest, UrlWithoutSchemeIsHostAndPath)
{
    server.Push(kOk);
    std::string url = "127.0.0.1:" + std::to_string(server.Port()) + "/x";
    ASSERT_EQ(Fetch(url, 64), 2);
    ASSERT_EQ(server.Requests().size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(server.Requests()[0].rfind("GET /x HTTP/1.0\r\n" + HostLine(), 0), 0u);
}

TEST_F(HttpClientTest, PostSendsFormBody)
{
    server.Push(kOk);
    char buffer[64];
    const char body[] = "a=1&b=2";
    // The length is passed explicitly and leaves out the terminator: "a=1&b=2" has 7 bytes,
    // although the array holds 8.
    ASSERT_EQ(http_post(server.Url("/form").c_str(), body, 7, buffer, sizeof buffer), 2);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], "POST /form HTTP/1.0\r\n" + HostLine() +
                                        "User-Agent: HTTP Fetcher/1.1.0\r\n"
                                        "Content-Length: 7\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Connection: Close\r\n\r\n"
                                        "a=1&b=2");
}

TEST_F(HttpClientTest, PostNeedsRoomForTheAnnouncedLength)
{
    // Without a Content-Length field the body counts as 204800 bytes.
    server.Push("HTTP/1.0 200 OK\r\n\r\nok");
    char buffer[64];
    // The two bytes sent would fit into 64, but the post compares the buffer with the assumed
    // length before the body counts. http_fetch differs: without a length it reads to the close
    // and fails only when the data really overflows.
    EXPECT_EQ(http_post(server.Url("/form").c_str(), "a", 1, buffer, sizeof buffer), -1);
    EXPECT_STREQ(http_strerror(), std::strerror(ENOBUFS));
}

TEST_F(HttpClientTest, ResponsesAndTheirErrors)
{
    struct Case {
        const char* name;
        std::string reply;
        int capacity;
        // The number of body bytes, or -1 for failure; 0 is a success with an empty body.
        int result;
        std::string bodyOrError;  // the body on success, else http_strerror()
        // Stays 0 when the exchange fails before a status was parsed, but keeps the received
        // status when only the body or a later field is at fault.
        int status;
    };
    // The header is 17 + 7 + 1100 + 4 = 1128 bytes long. Cut at 1024, it leaves 104 bytes that are
    // returned ahead of "xy", so the last row expects 106.
    const std::string padded = "HTTP/1.0 200 OK\r\nX-Pad: " + std::string(1100, 'a') + "\r\n\r\n";
    const std::vector<Case> cases = {
        {"content length", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", 64, 5, "hello", 200},
        {"lower-case field", "HTTP/1.1 200 OK\r\nContent-length: 3\r\n\r\nabc", 64, 3, "abc", 200},
        {"read to close", "HTTP/1.0 200 OK\r\n\r\nabc", 64, 3, "abc", 200},
        {"no content", "HTTP/1.0 204 No Content\r\n\r\n", 64, 0, "", 204},
        {"body fills the buffer", "HTTP/1.0 200 OK\r\n\r\nhello", 5, 5, "hello", 200},
        {"body beyond the buffer", "HTTP/1.0 200 OK\r\n\r\nhello!", 5, -1, std::strerror(ENOBUFS), 200},
        {"body shorter than announced", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabcd", 64, -1,
         "Network error (description unavailable)", 200},
        {"closed inside the header", "HTTP/1.0 200 OK\r\n", 64, -1, "Network error (description unavailable)", 0},
        {"tiny header", "\n\n", 64, -1, "Couldn't find return code in HTTP response", 0},
        {"no status line", "FTP 200\r\n\r\n", 64, -1, "Couldn't find return code in HTTP response", 0},
        {"status not a number", "HTTP/1.0 abc\r\n\r\n", 64, -1, "Couldn't convert return code in HTTP response", 0},
        {"content length not a number", "HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\nabc", 64, -1,
         "Couldn't convert Content-Length to integer", 200},
        {"not found", "HTTP/1.0 404 Not Found\r\n\r\n", 64, -1, "Request returned a status code of 404", 404},
        {"below 200", "HTTP/1.0 199 Odd\r\n\r\n", 64, -1, "Request returned a status code of 199", 199},
        {"above 307", "HTTP/1.0 308 Moved\r\nLocation: /x\r\n\r\n", 64, -1, "Request returned a status code of 308",
         308},
        {"redirect without location", "HTTP/1.0 301 Moved\r\n\r\n", 64, -1,
         "Status code of 301 but no Location: field", 301},
        {"redirect with empty location", "HTTP/1.0 302 Found\r\nLocation:  \r\n\r\n", 64, -1,
         "Status code of 302 but no Location: field", 302},
        // The header stops at 1024 bytes; the rest arrives as body.
        {"header cut at 1024 bytes", padded + "xy", 4096, static_cast<int>(padded.size() + 2 - 1024),
         padded.substr(1024) + "xy", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Push(c.reply);
        std::string body;
        ASSERT_EQ(Fetch(server.Url("/r"), c.capacity, &body), c.result);
        EXPECT_EQ(c.result >= 0 ? body : std::string(http_strerror()), c.bodyOrError);
        EXPECT_EQ(http_getStaut(), c.status);
    }
}

TEST_F(HttpClientTest, ServerThatClosesAtOnceIsAnError)
{
    // No scripted reply: the server reads the request and hangs up.
    EXPECT_EQ(Fetch(server.Url("/gone"), 64), -1);
    // The text is the same as for a body cut short: the peer simply closed, so there is no system
    // error to describe.
    EXPECT_STREQ(http_strerror(), "Network error (description unavailable)");
}

TEST_F(HttpClientTest, RedirectsUpToTheLimit)
{
    struct Case {
        // Counts the redirects that may be followed: 0 refuses the first one and -1 sets no limit.
        int limit;
        int redirects;  // 302 answers before the 200
        int result;
        std::string error;
        // After the limit error this reads the limit named in the message, not the 302 that was
        // received.
        int status;
    };
    const std::vector<Case> cases = {
        {1, 1, 2, "", 200},
        {1, 2, -1, "Followed the maximum number of redirects (1)", 1},
        {0, 1, -1, "Followed the maximum number of redirects (0)", 0},
        {-1, 3, 2, "", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", redirects " << c.redirects);
        // A fresh server per row starts the connection count at zero and discards replies that
        // were queued but never fetched.
        LocalHttpServer local;
        ASSERT_TRUE(local.Start());
        http_setRedirects(c.limit);
        for (int i = 0; i < c.redirects; ++i) {
            local.Push("HTTP/1.0 302 Found\r\nLocation: " + local.Url("/hop" + std::to_string(i + 1)) +
                       "\r\n\r\n");
        }
        local.Push(kOk);
        std::string body;
        ASSERT_EQ(Fetch(local.Url("/start"), 64, &body), c.result);
        if (c.result >= 0) {
            EXPECT_EQ(body, "ok");
            std::vector<std::string> requests = local.Requests();
            ASSERT_EQ(requests.size(), static_cast<size_t>(c.redirects + 1));
            EXPECT_EQ(requests.back().rfind("GET /hop" + std::to_string(c.redirects) + " HTTP/1.0\r\n", 0), 0u);
        } else {
            EXPECT_EQ(http_strerror(), c.error);
            // The first request plus one per redirect followed: a limit of 1 gives 2 connections,
            // a limit of 0 gives 1. The last 302 is received but not acted on.
            EXPECT_EQ(local.ConnectionCount(), c.limit + 1);
        }
        EXPECT_EQ(http_getStaut(), c.status);
    }
}

TEST_F(HttpClientTest, SilenceEndsInTimeOut)
{
    struct Case {
        const char* name;
        // Holds the text sent first, a pause in milliseconds and the text sent after it. The pause
        // of 3000 outlasts the timeout of one second set below.
        LocalHttpServer::Reply reply;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no header", {"", 3000, ""}, "Timed out, no metadata for 1 seconds"},
        {"no body", {"HTTP/1.0 200 OK\r\n\r\nab", 3000, "cd"}, "Timed out, no data for 1 seconds"},
    };
    http_setTimeout(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Push(c.reply);
        EXPECT_EQ(Fetch(server.Url("/slow"), 64), -1);
        EXPECT_EQ(http_strerror(), c.error);
        // This is the number of seconds from the message; even the row that received a 200 line
        // reads 1 here.
        EXPECT_EQ(http_getStaut(), 1);
    }
}

TEST_F(HttpClientTest, StatusIsResetByEachRequest)
{
    server.Push("HTTP/1.0 400 Bad Request\r\n\r\n");
    EXPECT_EQ(Fetch(server.Url("/a"), 64), -1);
    EXPECT_EQ(http_getStaut(), 400);
    // This one fails before any status arrives.
    EXPECT_EQ(Fetch(server.Url("/b"), 64), -1);
    // The 400 of the previous request must not linger, or a caller would take it for the answer to
    // this one.
    EXPECT_EQ(http_getStaut(), 0);
}

TEST_F(HttpClientTest, CallerErrors)
{
    char buffer[8];
    // The URL is checked first, so this call needs no scripted reply.
    EXPECT_EQ(http_fetch(nullptr, buffer, sizeof buffer), -1);
    EXPECT_STREQ(http_strerror(), "Got NULL url");

    server.Push(kOk);
    EXPECT_EQ(http_fetch(server.Url("/x").c_str(), nullptr, 8), -1);
    EXPECT_STREQ(http_strerror(), std::strerror(EINVAL));

    std::string refused = "http://127.0.0.1:" + std::to_string(LocalHttpServer::UnusedPort()) + "/x";
    EXPECT_EQ(http_fetch(refused.c_str(), buffer, sizeof buffer), -1);
    // With nobody listening the connect itself fails, and the client reports the system's own
    // error text.
    EXPECT_STREQ(http_strerror(), std::strerror(ECONNREFUSED));
}

TEST_F(HttpClientTest, PerrorWritesTheLastError)
{
    struct Case {
        const char* name;
        std::string reply;  // empty: connect to a refused port
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"numbered message drops the prefix", "HTTP/1.0 404 Not Found\r\n\r\n",
         "Request returned a status code of 404\n"},
        {"plain message", "nonsense\r\n\r\n", "pre: Couldn't find return code in HTTP response\n"},
        {"system error", "", std::string("pre: ") + std::strerror(ECONNREFUSED) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string url = server.Url("/p");
        // An empty reply is the table's marker for the row that must fail in the connect.
        if (c.reply.empty()) {
            url = "http://127.0.0.1:" + std::to_string(LocalHttpServer::UnusedPort()) + "/p";
        } else {
            server.Push(c.reply);
        }
        ASSERT_EQ(Fetch(url, 64), -1);
        // Capture begins after the request, so the comparison sees only what http_perror writes.
        testing::internal::CaptureStderr();
        http_perror("pre");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

TEST(HttpParseFilenameTest, TakesTheTextAfterTheLastSlash)
{
    // Results: 0 with a name, 1 when nothing follows the last slash or there is no slash, and -1
    // for a null URL. In the rows giving 1 the name must stay null.
    struct Case {
        const char* url;
        int result;
        const char* name;
    };
    const Case cases[] = {
        {"http://h/a/b.json", 0, "b.json"},
        {"http://h/dir/", 1, nullptr},
        {"noslash", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        char* name = nullptr;
        ASSERT_EQ(http_parseFilename(c.url, &name), c.result);
        if (c.name != nullptr) {
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
        // The name belongs to the caller, who releases it with free; for the rows without a name
        // this is free(nullptr), which does nothing.
        std::free(name);
    }
    char* name = nullptr;
    EXPECT_EQ(http_parseFilename(nullptr, &name), -1);
    EXPECT_STREQ(http_strerror(), "Got NULL url");
}

} // namespace
