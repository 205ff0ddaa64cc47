#ifndef TARVOUTILITY_HTTP_H
#define TARVOUTILITY_HTTP_H

// Minimal blocking HTTP/1.0 client: one request is one connection.
// Settings and error state are process-wide and unguarded, so only one
// request may run at a time.

extern "C" {

// Limit of every wait for data, in seconds; negative waits without limit.
extern int timeout;
// User-Agent value; null with hideUserAgent 0 sends the built-in value.
extern char* userAgent;
extern int hideUserAgent;
extern char* referer;
extern int hideReferer;

// Messages of the client's own errors, by error index (12 entries).
extern const char* http_errlist[];
// Text built by http_strerror for messages that carry a number.
extern char convertedError[128];

// Body bytes stored in buffer (not terminated), or -1 with the error state set.
int http_fetch(const char* url, char* buffer, int capacity);
int http_post(const char* url, const char* body, int bodyLength, char* buffer, int capacity);

int http_setTimeout(int seconds);
int http_setRedirects(int limit);
// A text installs a private copy and shows the field; null hides it.
int http_setUserAgent(const char* agent);
int http_setReferer(const char* newReferer);

// HTTP status of the last response, or the number that goes with the last error.
int http_getStaut(void);

// 0 and a malloc'd copy of the text after the last '/'; 1 when there is none.
int http_parseFilename(const char* url, char** name);

void http_perror(const char* prefix);
const char* http_strerror(void);

} // extern "C"

#endif
