/*
 * Formats each log line in memory, then hands it to the installed sink or, when there is none, to
 * stderr. The variadic entry point forwards to the va_list one, so both share its null handling
 * and return values.
 */
#include "platform/sitepos_android_log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<void (*)(int, const char*, const char*)> g_sink{nullptr};

} // namespace

extern "C" void sitepos_log_set_sink(void (*sink)(int prio, const char* tag, const char* text))
{
    g_sink.store(sink);
}

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
{
    if (fmt == nullptr) {
        return -1;
    }
    if (tag == nullptr) {
        tag = "";
    }
    va_list copy;
    // The measuring pass uses up the list it is given, so it runs on a copy and leaves ap whole
    // for the second pass.
    va_copy(copy, ap);
    int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (length < 0) {
        return length;
    }
    // Sized to the text: no message is cut.
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (text == nullptr) {
        return -1;
    }
    std::vsnprintf(text, static_cast<size_t>(length) + 1, fmt, ap);
    void (*sink)(int, const char*, const char*) = g_sink.load();
    if (sink != nullptr) {
        sink(prio, tag, text);
    } else {
        // One call per line so lines from several threads do not interleave.
        std::fprintf(stderr, "%s: %s\n", tag, text);
    }
    // The text is gone once the sink has returned, so a sink that keeps it must copy it.
    std::free(text);
    return length;
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int result = __android_log_vprint(prio, tag, fmt, ap);
    va_end(ap);
    return result;
}
