/*
 * Passes a printf-style message and its variable arguments to the Android log, ignoring a null
 * format.
 */
#include "LocationEngine/Wayfix_DebugTrace.h"

#include <cstdarg>

#include "platform/sitepos_android_log.h"

void DebugTrace(const char* format, ...)
{
    if (format == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    __android_log_vprint(ANDROID_LOG_INFO, "ANDROID", format, args);
    va_end(args);
}
