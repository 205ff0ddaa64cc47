#ifndef WAYFIX_JSONPARSE_H
#define WAYFIX_JSONPARSE_H

#include <string>

namespace Json {
class Value;
}

namespace tarvo {

// Parses one whole document (size bytes, no terminator needed) with comments
// kept; false when it is not valid JSON. Never throws.
bool ParseJsonDocument(const char* bytes, int size, Json::Value& root);

// Reads a whole local file or "assets://" address; false when it cannot be read.
bool LoadJsonText(const char* path, std::string& bytes);

} // namespace tarvo

#endif
