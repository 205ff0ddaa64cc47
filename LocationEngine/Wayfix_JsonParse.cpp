/*
 * Turns a local file into text and text into a JSON tree, reporting failures as false.
 */
#include "LocationEngine/Wayfix_JsonParse.h"

#include <json/json.h>

#include "Utility/TarvoUtility_FileLoader.h"

namespace tarvo {

bool ParseJsonDocument(const char* bytes, int size, Json::Value& root)
{
    // Rejects an empty text here, so one that LoadJsonText read successfully still fails as a
    // document.
    if (bytes == nullptr || size <= 0) {
        return false;
    }
    // jsoncpp throws past its nesting limit; that is just an unreadable document.
    try {
        Json::Reader reader;
        return reader.parse(bytes, bytes + size, root, true);
    } catch (...) {
        return false;
    }
}

bool LoadJsonText(const char* path, std::string& bytes)
{
    unsigned char* data = nullptr;
    int size = 0;
    if (TVO_GetDataFromLocal(path, data, size) != 0 || data == nullptr) {
        return false;
    }
    // Copied before the release below, since the loaded buffer belongs to this function.
    bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    delete[] data;
    return true;
}

} // namespace tarvo
