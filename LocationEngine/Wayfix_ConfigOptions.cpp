#include "LocationEngine/Wayfix_ConfigOptions.h"

#include "Utility/TarvoUtility_FileLoader.h"

#include <cstdio>
#include <exception>

#include <json/json.h>

namespace tarvo {

int ConfigOptionsAsJSON::Initialize(std::string text, int flags)
{
    (void)flags;
    // jsoncpp throws on some inputs (nesting beyond its stack limit); the
    // library must not let that reach the host.
    try {
        Json::Reader reader;
        Json::Value root;
        if (!reader.parse(text, root, true)) {
            return 1;
        }
        ParseJSONTree(root, std::string(), 0);
    } catch (const std::exception&) {
        return 1;
    } catch (...) {
        return 1;
    }
    return 0;
}

void ConfigOptionsAsJSON::ParseJSONTree(const Json::Value& value, const std::string& path, int depth)
{
    (void)depth;
    // Scalars and empty containers have size 0 and are stored under the path as given.
    if (value.size() > 0) {
        // Top-level keys carry no leading dot; root array elements have no name.
        for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
            ParseJSONValue(*it, it.name());
        }
    } else {
        ParseJSONValue(value, path);
    }
}

void ConfigOptionsAsJSON::ParseJSONValue(const Json::Value& value, const std::string& path)
{
    switch (value.type()) {
    case Json::objectValue:
        for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
            // The path grows by one name per level, so {"a":{"b":1}} is stored as "a.b".
            ParseJSONValue(*it, path + "." + it.name());
        }
        break;
    case Json::arrayValue: {
        const Json::ArrayIndex count = value.size();
        for (Json::ArrayIndex i = 0; i < count; ++i) {
            ParseJSONValue(value[i], path + "[" + std::to_string(i) + "]");
        }
        // For "list":[5,7] this adds "list.Count" = 2 beside "list[0]" and "list[1]"; an empty
        // array still records a count of 0.
        m_integerOptions[path + ".Count"] = static_cast<int64_t>(count);
        break;
    }
    case Json::stringValue:
        m_textOptions[path] = value.asString();
        break;
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        // Integral reals inside the int32 range count as integers too.
        if (value.isInt()) {
            m_integerOptions[path] = value.asInt();
        } else {
            m_floatOptions[path] = value.asDouble();
        }
        break;
    default:
        // Booleans and nulls end up here and leave no entry.
        std::printf("unknown type=[%d]", static_cast<int>(value.type()));
        break;
    }
}

std::string ConfigOptionsAsJSON::GetOptionAsText(std::string key)
{
    return m_textOptions[key];
}

int ConfigOptionsAsJSON::GetOptionAsInteger32(std::string key)
{
    return static_cast<int>(m_integerOptions[key]);
}

double ConfigOptionsAsJSON::GetOptionAsFloat64(std::string key)
{
    return m_floatOptions[key];
}

void ConfigOptionsAsJSON::SetOptionAsText(std::string key, std::string value)
{
    m_textOptions[key] = value;
}

void ConfigOptionsAsJSON::SetOptionAsInteger32(std::string key, int value)
{
    m_integerOptions[key] = value;
}

void ConfigOptionsAsJSON::SetOptionAsFloat64(std::string key, double value)
{
    m_floatOptions[key] = value;
}

void ConfigOptionsAsJSON::OpenFromURL(std::string path)
{
    std::string text;
    // Only a regular file: a FIFO would hold the open up until a writer came.
    FILE* file = OpenRegularFile(path.c_str());
    if (file != nullptr) {
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
            text.append(chunk, got);
        }
        std::fclose(file);
    }
    Initialize(text, 0);
}

} // namespace tarvo
