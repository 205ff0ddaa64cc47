#ifndef WAYFIX_CONFIGOPTIONS_H
#define WAYFIX_CONFIGOPTIONS_H

#include <cstdint>
#include <map>
#include <string>

namespace Json {
class Value;
}

namespace tarvo {

// A named option set read and written by key as text, int32 or float64.
class IConfigOptions {
public:
    // Option sets are owned through this interface by some hosts.
    virtual ~IConfigOptions() = default;

    virtual int Initialize(std::string text, int flags) = 0;
    virtual std::string GetOptionAsText(std::string key) = 0;
    virtual int GetOptionAsInteger32(std::string key) = 0;
    virtual double GetOptionAsFloat64(std::string key) = 0;
    virtual void SetOptionAsText(std::string key, std::string value) = 0;
    virtual void SetOptionAsInteger32(std::string key, int value) = 0;
    virtual void SetOptionAsFloat64(std::string key, double value) = 0;
};

// Three independent maps; a JSON document is flattened into them with dotted
// keys ("a.b", "list[0]", "list.Count").
class ConfigOptionsAsJSON : public IConfigOptions {
public:
    ConfigOptionsAsJSON() = default;
    ConfigOptionsAsJSON(const ConfigOptionsAsJSON&) = default;
    ConfigOptionsAsJSON& operator=(const ConfigOptionsAsJSON&) = default;
    ~ConfigOptionsAsJSON() override = default;

    // 0 when the text parsed and was merged in, 1 otherwise (maps untouched).
    int Initialize(std::string text, int flags) override;

    // Getters insert the default for a missing key.
    std::string GetOptionAsText(std::string key) override;
    int GetOptionAsInteger32(std::string key) override;
    double GetOptionAsFloat64(std::string key) override;

    void SetOptionAsText(std::string key, std::string value) override;
    void SetOptionAsInteger32(std::string key, int value) override;
    void SetOptionAsFloat64(std::string key, double value) override;

    // Reads a local file whole and merges it in; the outcome is not reported.
    void OpenFromURL(std::string path);

    // Read-only views for hosts that list or dump a set.
    const std::map<std::string, std::string>& GetTextOptions() const { return m_textOptions; }
    const std::map<std::string, int64_t>& GetIntegerOptions() const { return m_integerOptions; }
    const std::map<std::string, double>& GetFloatOptions() const { return m_floatOptions; }

protected:
    void ParseJSONTree(const Json::Value& value, const std::string& path, int depth);
    void ParseJSONValue(const Json::Value& value, const std::string& path);

    std::map<std::string, std::string> m_textOptions;
    std::map<std::string, int64_t> m_integerOptions;
    std::map<std::string, double> m_floatOptions;
};

} // namespace tarvo

#endif
