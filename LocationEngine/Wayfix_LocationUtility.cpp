/*
 * Turns C pointers from the caller into calls to the loader and the string encoder and hands the
 * results back as raw buffers. Each load uses the link manager made in the constructor. Each
 * returned text is a new[] array that the caller releases with delete[].
 */
#include "LocationEngine/Wayfix_LocationUtility.h"

#include <cstring>

#include "LocationEngine/Wayfix_StringEncoder.h"

namespace tarvo {

namespace {

// Building a std::string from a null pointer is undefined behaviour, so null becomes an empty text
// first.
std::string TextOrEmpty(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

LocationUtility::LocationUtility() : m_link_manager(new LinkManager()) {}

LocationUtility::~LocationUtility()
{
    SafeDeleteSetNull(m_link_manager);
}

int LocationUtility::LoadDataFromLocal(const char* address, char** data, int* length)
{
    // Nowhere to put the bytes: refused before anything is read.
    if (data == nullptr || length == nullptr) {
        return 3;
    }
    DataLoaderEx loader(m_link_manager, nullptr);
    LoadResult result;
    int code = loader.Load(&result, address, 0);
    if (code == 0) {
        *data = reinterpret_cast<char*>(result.m_data);
        *length = result.m_size;
    }
    return code;
}

char* LocationUtility::EncodeString(const char* text, int, const char* method)
{
    std::string output;
    StringEncoder::Encode(TextOrEmpty(text), output, TextOrEmpty(method));
    return stringToBytes(output);
}

char* LocationUtility::DecodeString(const char* text, int, const char* method)
{
    std::string output;
    StringEncoder::Decode(TextOrEmpty(text), output, TextOrEmpty(method));
    return stringToBytes(output);
}

char* LocationUtility::stringToBytes(std::string& text)
{
    // The extra byte and the zeroing () supply the terminator, as memcpy copies only size() bytes:
    // "ab" gives 'a', 'b', 0.
    char* bytes = new char[text.size() + 1]();
    std::memcpy(bytes, text.data(), text.size());
    return bytes;
}

} // namespace tarvo
