/*
 * A small blocking HTTP client with a C interface: it fetches a URL by GET or POST into a buffer
 * the caller supplies. One shared routine builds the request text, connects, sends, reads the
 * header, follows redirects and then reads the body until the server closes. Failures return -1
 * and leave their cause in file-level variables, which the error-text functions turn into words
 * afterwards. Timeout, redirect limit, agent and referer are also process-wide and must be set
 * before the request they should affect. None of this state is locked, so calls have to come from
 * one thread at a time.
 */
#include "Utility/TarvoUtility_Http.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

// Seconds allowed for each single wait for data, not for the whole request; a slow but steady
// server can take longer. Negative waits without limit and 0 does not wait at all. Resolving,
// connecting and sending are not covered.
int timeout = 2;
char* userAgent = nullptr;
int hideUserAgent = 0;
char* referer = nullptr;
// Hidden by default, so a Referer line is sent only once this is 0 and a text is present as well.
int hideReferer = 1;

// Indexed by ErrorIndex, with 0 for success, so order and count must change together with that
// enum. An entry may hold one %d at most, because http_strerror fills in only the first.
const char* http_errlist[] = {
    "Success",
    "Internal Error. What the hell?!",
    "Got NULL url",
    "Timed out, no metadata for %d seconds",
    "Timed out, no data for %d seconds",
    "Couldn't find return code in HTTP response",
    "Couldn't convert return code in HTTP response",
    "Request returned a status code of %d",
    "Couldn't convert Content-Length to integer",
    "Network error (description unavailable)",
    "Status code of %d but no Location: field",
    "Followed the maximum number of redirects (%d)",
};

// Backs the text http_strerror returns for messages with a number; the next such call overwrites
// it.
char convertedError[128];

} // extern "C"

namespace {

// Tells the error functions which saved value describes the failure: the message index, the errno
// copy or the resolver's h_errno copy.
enum ErrorOrigin { kOriginClient = 0, kOriginSystem = 1, kOriginResolver = 2 };

// Positions in http_errlist, not free-standing codes.
enum ErrorIndex {
    kErrInternal = 1,
    kErrNullUrl = 2,
    kErrHeaderTimeout = 3,
    kErrBodyTimeout = 4,
    kErrNoStatus = 5,
    kErrBadStatus = 6,
    kErrStatus = 7,
    kErrBadContentLength = 8,
    kErrNetwork = 9,
    kErrNoLocation = 10,
    kErrTooManyRedirects = 11,
};

const int kErrorCount = static_cast<int>(sizeof(http_errlist) / sizeof(http_errlist[0]));
const int kHeaderCapacity = 1024;
const int kInitialRequestSize = 1024;
// Assumed body size when the server announces none. It matters only to POST, which then refuses a
// buffer smaller than this; the short-body check ignores it.
const long long kDefaultContentLength = 204800;

// Number of redirects that may be followed: 0 refuses the first one, a negative value removes the
// limit.
int g_redirectLimit = 1;
// True only while the pointer came from CopyText. The setting is a plain global that may also be
// pointed at other storage, which must not be freed.
bool g_userAgentOwned = false;
bool g_refererOwned = false;

// Success does not reset the origin or index, so they mean something only right after a call has
// returned -1.
int g_errorOrigin = kOriginClient;
int g_errorIndex = 0;
// Also the number put in place of %d in messages. That is why timeouts store the seconds here and
// a redirect overrun stores the limit, replacing the HTTP status.
int g_lastStatus = 0;
// errno and h_errno of the failing call, kept so that later calls cannot change the report.
int g_savedErrno = 0;
int g_savedHostErrno = 0;

void FailClient(int index)
{
    g_errorOrigin = kOriginClient;
    g_errorIndex = index;
}

// Takes the code as an argument so that callers read errno before any cleanup call can change it.
void FailSystem(int err)
{
    g_errorOrigin = kOriginSystem;
    g_savedErrno = err;
}

// Takes an explicit length so that a piece can be cut from the middle of a URL or header. The
// result is terminated and owned by the caller, who frees it; null means out of memory.
char* CopyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// Closes the connection on every way out of a request.
struct Socket {
    int fd = -1;
    ~Socket() { Close(); }
    void Close()
    {
        if (fd >= 0) {
            ::close(fd);
            // Reset to -1 so that the destructor does not close the same number again after an
            // explicit Close, when it may already belong to another descriptor.
            fd = -1;
        }
    }
};

// Owns one malloc'd string and frees it on scope exit, which lets Request return from any point
// without its own cleanup.
struct MallocText {
    char* p = nullptr;
    ~MallocText() { std::free(p); }
    void Reset(char* q)
    {
        std::free(p);
        p = q;
    }
};

// 1 readable, 0 timed out, -1 error (errno set). poll has no descriptor-number limit.
int WaitReadable(int fd)
{
    // A negative timeout keeps -1, which poll takes as wait forever. Large values are capped
    // before multiplying, since seconds times 1000 would overflow an int.
    int ms = -1;
    if (timeout >= 0) {
        ms = timeout > INT_MAX / 1000 ? INT_MAX : timeout * 1000;
    }
    for (;;) {
        pollfd p;
        p.fd = fd;
        p.events = POLLIN;
        p.revents = 0;
        int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        // A hang-up or socket error also makes poll return 1; the recv that follows then reports
        // the end of stream or the error.
        return r < 0 ? -1 : (r == 0 ? 0 : 1);
    }
}

// send may accept only part of the data, so the loop advances by what was taken: if 600 of 1000
// bytes go out, the next call offers the remaining 400. Returns -1 with errno still set for the
// caller to save.
int SendAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        // MSG_NOSIGNAL: a peer that has gone must not raise SIGPIPE in the host.
        ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}

// recv that a signal does not cut short.
ssize_t RecvSome(int fd, void* data, size_t length)
{
    ssize_t n;
    do {
        n = ::recv(fd, data, length, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Grows the request buffer so that a line of up to needed bytes fits.
int _checkBufSize(char** buffer, int* size, int needed)
{
    int length = static_cast<int>(std::strlen(*buffer));
    // The comparison is strict and leaves room for the terminator. With an empty 1024-byte buffer,
    // 1022 bytes fit as it is, while 1023 grow it to 1024 + 1023 + 1 = 2048.
    if (needed < *size - length - 1) {
        return 0;
    }
    // Kept in a separate pointer because a failed realloc leaves the old block allocated, and
    // BuildRequest still has to free it.
    char* grown = static_cast<char*>(std::realloc(*buffer, static_cast<size_t>(*size) + needed + 1));
    if (grown == nullptr) {
        return -1;
    }
    *buffer = grown;
    *size += needed + 1;
    return 0;
}

// Appends a + b + c after asking for needed bytes; asks again should the line
// still not fit, so the request text can never overrun its buffer.
int AppendLine(char** buffer, int* size, int needed, const char* a, const char* b, const char* c)
{
    if (_checkBufSize(buffer, size, needed) != 0) {
        return -1;
    }
    size_t la = std::strlen(a);
    size_t lb = std::strlen(b);
    size_t lc = std::strlen(c);
    int piece = static_cast<int>(la + lb + lc);
    int length = static_cast<int>(std::strlen(*buffer));
    // The needed argument is only an estimate, so the real length is tested with the same
    // condition that _checkBufSize uses. A second growth by piece + 1 is then always enough.
    if (piece >= *size - length - 1 && _checkBufSize(buffer, size, piece) != 0) {
        return -1;
    }
    char* end = *buffer + length;
    std::memcpy(end, a, la);
    std::memcpy(end + la, b, lb);
    std::memcpy(end + la + lb, c, lc);
    end[piece] = '\0';
    return 0;
}

// Returns the request head as malloc'd text, or null if memory runs out. Once ok is non-zero the
// later steps are skipped and the partial text is freed. The POST body is not included; Request
// sends it separately. HTTP/1.0 together with the closing Connection line fits ReadBody, which
// takes the stream as plain bytes up to its end and decodes no chunks.
char* BuildRequest(bool post, const char* path, const char* hostText, int bodyLength)
{
    int size = kInitialRequestSize;
    char* request = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (request == nullptr) {
        return nullptr;
    }
    request[0] = '\0';
    const char* method = post ? "POST " : "GET ";
    // POST is one character longer than GET, which the size estimates for the first line take into
    // account.
    int extra = post ? 1 : 0;
    int ok = 0;
    if (path != nullptr) {
        ok |= AppendLine(&request, &size, static_cast<int>(std::strlen(path)) + 16 + extra, method, path,
                         " HTTP/1.0\r\n");
    } else {
        ok |= AppendLine(&request, &size, 15 + extra, method, "/", " HTTP/1.0\r\n");
    }
    if (ok == 0) {
        ok |= AppendLine(&request, &size, static_cast<int>(std::strlen(hostText)) + 137, "Host: ", hostText,
                         "\r\n");
    }
    if (ok == 0 && hideReferer == 0 && referer != nullptr) {
        ok |= AppendLine(&request, &size, static_cast<int>(std::strlen(referer)) + 12, "Referer: ", referer,
                         "\r\n");
    }
    if (ok == 0 && hideUserAgent == 0) {
        // Not hidden but unset means the built-in agent name is sent; leaving the line out takes
        // hideUserAgent.
        if (userAgent != nullptr) {
            ok |= AppendLine(&request, &size, static_cast<int>(std::strlen(userAgent)) + 15, "User-Agent: ",
                             userAgent, "\r\n");
        } else {
            ok |= AppendLine(&request, &size, 33, "User-Agent: ", "HTTP Fetcher/1.1.0", "\r\n");
        }
    }
    if (ok == 0 && post) {
        char line[64];
        int n = std::snprintf(line, sizeof line, "Content-Length: %d\r\n", bodyLength);
        ok |= AppendLine(&request, &size, n, line, "", "");
        if (ok == 0) {
            ok |= AppendLine(&request, &size, 49, "Content-Type: application/x-www-form-urlencoded\r\n", "", "");
        }
    }
    if (ok == 0) {
        ok |= AppendLine(&request, &size, 21, "Connection: Close\r\n\r\n", "", "");
    }
    if (ok != 0) {
        std::free(request);
        return nullptr;
    }
    return request;
}

// Connects to the host text ("name" or "name:port"); -1 with the error state set.
int makeSocket(const char* hostText)
{
    const char* colon = std::strchr(hostText, ':');
    // Port 80 applies unless the host text carries its own: "example:8080" gives the name
    // "example" and port 8080.
    int port = 80;
    size_t nameLength = std::strlen(hostText);
    if (colon != nullptr) {
        port = std::atoi(colon + 1);
        nameLength = static_cast<size_t>(colon - hostText);
    }
    MallocText name;
    name.Reset(CopyText(hostText, nameLength));
    if (name.p == nullptr) {
        FailSystem(ENOMEM);
        return -1;
    }
    // The returned entry lives in storage owned by the resolver and reused by later lookups, so
    // the first address is copied into a local structure below.
    hostent* entry = ::gethostbyname(name.p);
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) {
        g_errorOrigin = kOriginResolver;
        g_savedHostErrno = h_errno;
        return -1;
    }
    sockaddr_storage address;
    std::memset(&address, 0, sizeof address);
    socklen_t addressLength = 0;
    // The length is checked along with the family, since it decides how many bytes the copy below
    // may take from the entry.
    if (entry->h_addrtype == AF_INET && entry->h_length == static_cast<int>(sizeof(in_addr))) {
        sockaddr_in* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(static_cast<uint16_t>(port));
        std::memcpy(&in4->sin_addr, entry->h_addr_list[0], sizeof(in_addr));
        addressLength = sizeof(sockaddr_in);
    } else if (entry->h_addrtype == AF_INET6 && entry->h_length == static_cast<int>(sizeof(in6_addr))) {
        sockaddr_in6* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<uint16_t>(port));
        std::memcpy(&in6->sin6_addr, entry->h_addr_list[0], sizeof(in6_addr));
        addressLength = sizeof(sockaddr_in6);
    } else {
        FailSystem(EAFNOSUPPORT);
        return -1;
    }
    int fd = ::socket(entry->h_addrtype, SOCK_STREAM, 0);
    if (fd < 0) {
        FailSystem(errno);
        return -1;
    }
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&address), addressLength);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        // The error is saved before close, which could overwrite errno.
        FailSystem(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads the response header byte by byte into header (kHeaderCapacity bytes).
int _http_read_header(int socket, char* header)
{
    int count = 0;
    int lineEnds = 0;
    while (lineEnds < 2 && count < kHeaderCapacity) {
        int w = WaitReadable(socket);
        if (w == 0) {
            FailClient(kErrHeaderTimeout);
            g_lastStatus = timeout;
            return -1;
        }
        if (w < 0) {
            FailSystem(errno);
            return -1;
        }
        char c;
        ssize_t n = RecvSome(socket, &c, 1);
        if (n < 0) {
            FailSystem(errno);
            return -1;
        }
        if (n == 0) {
            // The server went away before the header ended.
            FailClient(kErrNetwork);
            return -1;
        }
        header[count++] = c;
        // Skipping the carriage return lets both "\r\n\r\n" and "\n\n" count as two line ends in a
        // row; any other character sets the count back to 0.
        if (c == '\r') {
            continue;
        }
        lineEnds = c == '\n' ? lineEnds + 1 : 0;
    }
    // Cuts the final line end; a very short header must not be cut before its start.
    header[count >= 3 ? count - 3 : 0] = '\0';
    return count;
}

// Reads until the server closes, not until the expected length, and returns the number of bytes
// stored. The buffer gets no terminator. With a capacity of 10, a 10-byte body fills it, the probe
// sees the end and 10 is returned; an 11th byte makes the call fail with ENOBUFS.
int ReadBody(int fd, char* buffer, int capacity, long long expected, bool haveLength)
{
    int stored = 0;
    for (;;) {
        int w = WaitReadable(fd);
        if (w == 0) {
            FailClient(kErrBodyTimeout);
            g_lastStatus = timeout;
            return -1;
        }
        if (w < 0) {
            FailSystem(errno);
            return -1;
        }
        if (stored == capacity) {
            // Full buffer: only the end of the stream may follow, else the body would be cut.
            char probe;
            ssize_t n = RecvSome(fd, &probe, 1);
            if (n < 0) {
                FailSystem(errno);
                return -1;
            }
            if (n > 0) {
                FailSystem(ENOBUFS);
                return -1;
            }
            break;
        }
        ssize_t n = RecvSome(fd, buffer + stored, static_cast<size_t>(capacity - stored));
        if (n < 0) {
            FailSystem(errno);
            return -1;
        }
        if (n == 0) {
            break;
        }
        stored += static_cast<int>(n);
    }
    if (haveLength && stored < expected) {
        // The server closed before the announced length arrived.
        FailClient(kErrNetwork);
        return -1;
    }
    return stored;
}

// Returns the body length or -1 with the error state set. Each pass of the loop is one complete
// exchange on a new connection, and a redirect starts another pass with the same method and body.
int Request(const char* url, bool post, const char* body, int bodyLength, char* buffer, int capacity)
{
    // A stale status would steer the caller's retry rules.
    g_lastStatus = 0;
    if (url == nullptr) {
        FailClient(kErrNullUrl);
        return -1;
    }
    if (post && (bodyLength < 0 || (bodyLength > 0 && body == nullptr))) {
        FailSystem(EINVAL);
        return -1;
    }
    MallocText current;
    current.Reset(CopyText(url, std::strlen(url)));
    if (current.p == nullptr) {
        FailSystem(ENOMEM);
        return -1;
    }
    int redirects = 0;
    for (;;) {
        const char* scheme = std::strstr(current.p, "://");
        const char* hostStart = scheme != nullptr ? scheme + 3 : current.p;
        const char* slash = std::strchr(hostStart, '/');
        size_t hostLength = slash != nullptr ? static_cast<size_t>(slash - hostStart) : std::strlen(hostStart);
        MallocText hostText;
        hostText.Reset(CopyText(hostStart, hostLength));
        if (hostText.p == nullptr) {
            FailSystem(ENOMEM);
            return -1;
        }
        MallocText request;
        request.Reset(BuildRequest(post, slash, hostText.p, bodyLength));
        if (request.p == nullptr) {
            FailSystem(ENOMEM);
            return -1;
        }

        // Declared inside the loop so that the connection is closed before a redirect opens the
        // next one.
        Socket sock;
        sock.fd = makeSocket(hostText.p);
        if (sock.fd < 0) {
            return -1;
        }
        // The body goes out by its given length, not by strlen, so it may contain zero bytes.
        if (SendAll(sock.fd, request.p, std::strlen(request.p)) != 0 ||
            (post && bodyLength > 0 && SendAll(sock.fd, body, static_cast<size_t>(bodyLength)) != 0)) {
            FailSystem(errno);
            return -1;
        }

        char header[kHeaderCapacity];
        if (_http_read_header(sock.fd, header) < 0) {
            return -1;
        }

        const char* version = std::strstr(header, "HTTP/");
        if (version == nullptr) {
            FailClient(kErrNoStatus);
            return -1;
        }
        const char* blank = std::strchr(version, ' ');
        if (blank == nullptr) {
            FailClient(kErrBadStatus);
            return -1;
        }
        char* end = nullptr;
        // strtol skips the leading space itself: from "HTTP/1.1 200 OK" it starts at " 200 OK" and
        // yields 200. If no digits follow, end stays at blank.
        long parsed = std::strtol(blank, &end, 10);
        if (end == blank) {
            FailClient(kErrBadStatus);
            return -1;
        }
        int status = parsed > INT_MAX ? INT_MAX : (parsed < INT_MIN ? INT_MIN : static_cast<int>(parsed));
        // Kept for every response so that the caller sees e.g. a 204 that carried no body.
        g_lastStatus = status;
        // Only 200 to 307 goes on from here; 300 and above must then supply a Location.
        if (status < 200 || status > 307) {
            FailClient(kErrStatus);
            return -1;
        }

        if (status >= 300) {
            ++redirects;
            const char* location = std::strstr(header, "Location:");
            if (location == nullptr) {
                FailClient(kErrNoLocation);
                return -1;
            }
            location += 9;
            while (*location == ' ' || *location == '\t') {
                ++location;
            }
            size_t length = std::strcspn(location, " \r\n");
            if (length == 0) {
                FailClient(kErrNoLocation);
                return -1;
            }
            // With a limit of 1 the first redirect makes the count 1 and is followed; the second
            // makes it 2 and fails, reporting the limit.
            if (g_redirectLimit >= 0 && redirects > g_redirectLimit) {
                FailClient(kErrTooManyRedirects);
                g_lastStatus = g_redirectLimit;
                return -1;
            }
            // Copied because location points into header, which ends with this pass of the loop.
            char* next = CopyText(location, length);
            if (next == nullptr) {
                FailSystem(ENOMEM);
                return -1;
            }
            current.Reset(next);
            continue;
        }

        long long contentLength = kDefaultContentLength;
        bool haveLength = false;
        // If neither spelling is found, the end of the stream alone ends the body and no check for
        // a short body is made.
        const char* field = std::strstr(header, "Content-Length:");
        if (field == nullptr) {
            field = std::strstr(header, "Content-length:");
        }
        if (field != nullptr) {
            // The value is read one separator character after the colon.
            const char* value = std::strlen(field) >= 16 ? field + 16 : nullptr;
            char* valueEnd = nullptr;
            long long n = value != nullptr ? std::strtoll(value, &valueEnd, 10) : 0;
            if (value == nullptr || valueEnd == value) {
                FailClient(kErrBadContentLength);
                return -1;
            }
            contentLength = n;
            haveLength = true;
        }

        // Tested only after a successful response, so g_lastStatus already holds the server's
        // status when this fails.
        if (buffer == nullptr || capacity < 0) {
            FailSystem(EINVAL);
            return -1;
        }
        // POST refuses a buffer that is too small before reading anything; GET reads first and
        // fails only if data is left once the buffer is full.
        if (post && capacity < contentLength) {
            FailSystem(ENOBUFS);
            return -1;
        }
        return ReadBody(sock.fd, buffer, capacity, contentLength, haveLength);
    }
}

// Replaces an owned setting with a copy of text, or hides the field for null.
int SetField(const char* text, char*& value, bool& owned, int& hide)
{
    if (text != nullptr) {
        // Copied before the old value is freed, so text may be the current setting itself, and a
        // failed copy leaves the old setting in force.
        char* copy = CopyText(text, std::strlen(text));
        if (copy == nullptr) {
            FailSystem(ENOMEM);
            return -1;
        }
        if (owned) {
            std::free(value);
        }
        value = copy;
        owned = true;
        hide = 0;
        return 0;
    }
    if (owned) {
        std::free(value);
    }
    value = nullptr;
    owned = false;
    hide = 1;
    return 0;
}

// Falls back to the internal-error text for an index outside the table.
const char* ClientMessage()
{
    return g_errorIndex >= 0 && g_errorIndex < kErrorCount ? http_errlist[g_errorIndex] : http_errlist[kErrInternal];
}

} // namespace

extern "C" {

// Returns the number of body bytes, possibly 0, or -1. A caller that wants a C string must leave
// room and add the terminator itself.
int http_fetch(const char* url, char* buffer, int capacity)
{
    return Request(url, false, nullptr, 0, buffer, capacity);
}

int http_post(const char* url, const char* body, int bodyLength, char* buffer, int capacity)
{
    return Request(url, true, body, bodyLength, buffer, capacity);
}

int http_setTimeout(int seconds)
{
    timeout = seconds;
    return timeout;
}

int http_setRedirects(int limit)
{
    g_redirectLimit = limit;
    return g_redirectLimit;
}

int http_setUserAgent(const char* agent)
{
    return SetField(agent, userAgent, g_userAgentOwned, hideUserAgent);
}

int http_setReferer(const char* newReferer)
{
    return SetField(newReferer, referer, g_refererOwned, hideReferer);
}

// Holds 0 if the last request failed before a status arrived, except after a timeout or too many
// redirects, when it holds the seconds or the limit.
int http_getStaut(void)
{
    return g_lastStatus;
}

int http_parseFilename(const char* url, char** name)
{
    if (url == nullptr) {
        FailClient(kErrNullUrl);
        return -1;
    }
    const char* slash = std::strrchr(url, '/');
    if (slash == nullptr || slash[1] == '\0') {
        return 1;
    }
    if (name == nullptr) {
        FailSystem(EINVAL);
        return -1;
    }
    char* copy = CopyText(slash + 1, std::strlen(slash + 1));
    if (copy == nullptr) {
        FailSystem(ENOMEM);
        return -1;
    }
    *name = copy;
    return 0;
}

void http_perror(const char* prefix)
{
    if (g_errorOrigin == kOriginSystem) {
        // perror reads the global errno, so the saved value is put back first.
        errno = g_savedErrno;
        std::perror(prefix);
    } else if (g_errorOrigin == kOriginResolver) {
        h_errno = g_savedHostErrno;
        ::herror(prefix);
    } else if (g_errorOrigin == kOriginClient) {
        const char* message = ClientMessage();
        if (std::strstr(message, "%d") != nullptr) {
            std::fprintf(stderr, "%s\n", http_strerror());
        } else {
            std::fprintf(stderr, "%s: %s\n", prefix != nullptr ? prefix : "", message);
        }
    }
}

// The result is not to be freed. Text with a number sits in the shared buffer and uses
// g_lastStatus as it is now, so it should be read before the next request.
const char* http_strerror(void)
{
    if (g_errorOrigin == kOriginSystem) {
        return std::strerror(g_savedErrno);
    }
    if (g_errorOrigin == kOriginResolver) {
        return http_errlist[kErrNetwork];
    }
    if (g_errorOrigin != kOriginClient) {
        return http_errlist[kErrInternal];
    }
    const char* message = ClientMessage();
    // For status 404, the 34 characters before the mark are copied, then 404, then whatever
    // follows the two characters of the mark.
    const char* mark = std::strstr(message, "%d");
    if (mark == nullptr) {
        return message;
    }
    // Replace the one "%d" without handing the message to printf as a format.
    std::snprintf(convertedError, sizeof convertedError, "%.*s%d%s", static_cast<int>(mark - message), message,
                  g_lastStatus, mark + 2);
    return convertedError;
}

} // extern "C"
