#ifndef SITEPOS_ANDROID_LOG_H
#define SITEPOS_ANDROID_LOG_H

// Stand-in for the Android log on hosts without one: lines go to stderr as
// "tag: text", or to a sink installed by the host or a test.

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
    ANDROID_LOG_UNKNOWN = 0,
    ANDROID_LOG_DEFAULT,
    ANDROID_LOG_VERBOSE,
    ANDROID_LOG_DEBUG,
    ANDROID_LOG_INFO,
    ANDROID_LOG_WARN,
    ANDROID_LOG_ERROR,
    ANDROID_LOG_FATAL,
    ANDROID_LOG_SILENT
} android_LogPriority;

// Both return the length of the text written, or a negative value when the
// text could not be formatted.
int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap);
int __android_log_print(int prio, const char* tag, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Receives every formatted line instead of stderr; null restores stderr.
void sitepos_log_set_sink(void (*sink)(int prio, const char* tag, const char* text));

#ifdef __cplusplus
}
#endif

#endif
