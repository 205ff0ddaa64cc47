#ifndef WAYFIX_LOCATIONUTILITY_H
#define WAYFIX_LOCATIONUTILITY_H

#include <string>

#include "Utility/TarvoUtility_DataAccess.h"
#include "Utility/TarvoUtility_Object.h"

namespace tarvo {

// The process-wide object behind the host's utility calls: loading a
// resource by address and encoding or decoding a text by method name.
// Reach it through Singleton<LocationUtility>::Instance(); its first
// creation must not race another.
class LocationUtility {
public:
    LocationUtility();
    ~LocationUtility();

    // The loader's code (0 success, 2 nothing read, 3 no usable address or
    // a null output). Only on success are *data (the caller's buffer, raw
    // bytes without a terminator) and *length written.
    int LoadDataFromLocal(const char* address, char** data, int* length);
    // New NUL-terminated texts; a null text or method counts as empty. An
    // unknown method encodes to the text itself and decodes to "".
    char* EncodeString(const char* text, int unused, const char* method);
    char* DecodeString(const char* text, int unused, const char* method);

    // A zero-filled new[] copy of text with its terminating zero.
    static char* stringToBytes(std::string& text);

    LinkManager* m_link_manager;

private:
    LocationUtility(const LocationUtility&) = delete;
    LocationUtility& operator=(const LocationUtility&) = delete;
};

} // namespace tarvo

#endif
