#ifndef WAYFIX_DEBUGTRACE_H
#define WAYFIX_DEBUGTRACE_H

// The library's log: formats printf-style and writes one line to the Android
// log at INFO with the tag "ANDROID".
void DebugTrace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// For lines that carry positions or beacon identifiers: they reach the log
// only in a build with SITEPOS_TRACE_POSITIONS. The arguments are still
// checked against the format in every build.
#if defined(SITEPOS_TRACE_POSITIONS) && SITEPOS_TRACE_POSITIONS
#define DebugTracePosition(...) DebugTrace(__VA_ARGS__)
#else
#define DebugTracePosition(...)                 \
    do {                                        \
        if (false) {                            \
            DebugTrace(__VA_ARGS__);            \
        }                                       \
    } while (false)
#endif

#endif
