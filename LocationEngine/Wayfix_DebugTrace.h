#ifndef WAYFIX_DEBUGTRACE_H
#define WAYFIX_DEBUGTRACE_H

// The library's log: formats printf-style and writes one line to the Android
// log at INFO with the tag "ANDROID".
void DebugTrace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#endif
