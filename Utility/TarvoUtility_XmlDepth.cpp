#include "Utility/TarvoUtility_XmlDepth.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Utility/TarvoUtility_FileLoader.h"

namespace tarvo {

namespace {

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// TinyXML takes every byte from 0x7f up as a letter.
bool IsNameStart(unsigned char c)
{
    return c >= 0x7f || std::isalpha(c) != 0 || c == '_';
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || std::isdigit(c) != 0 || c == '-' || c == '.' || c == ':';
}

// Follows TinyXML's reading of a document far enough to know where each
// element opens and closes. Where the parser would fail the scan may stop:
// the parser recurses no further.
class DepthScan {
public:
    DepthScan(const char* text, unsigned int limit) : m_p(reinterpret_cast<const unsigned char*>(text)), m_limit(limit)
    {
        if (m_p[0] == 0xef && m_p[1] == 0xbb && m_p[2] == 0xbf) {
            m_encoding = Encoding::Utf8;
        }
    }

    unsigned int Run()
    {
        while (*m_p != 0 && m_deepest <= m_limit) {
            if (m_depth == 0) {
                // Outside the elements the parser reads only nodes.
                SkipSpace();
                if (*m_p != '<') {
                    break;
                }
            }
            if (*m_p != '<') {
                if (!StepChar()) {
                    break;
                }
            } else if (StartsWith("</", false)) {
                if (m_depth > 0) {
                    --m_depth;
                }
                SkipPastGreater();
            } else if (StartsWith("<?xml", true)) {
                const bool top = m_depth == 0 && m_encoding == Encoding::Unknown;
                std::string encoding;
                if (!Declaration(encoding)) {
                    break;
                }
                if (top && encoding.find('&') != std::string::npos) {
                    // An entity in the name: count both readings.
                    DepthScan utf8 = *this;
                    utf8.m_encoding = Encoding::Utf8;
                    m_encoding = Encoding::Legacy;
                    return std::max(utf8.Run(), Run());
                }
                if (top) {
                    m_encoding = encoding.empty() || StartsWithNoCase(encoding, "utf-8") || StartsWithNoCase(encoding, "utf8")
                                     ? Encoding::Utf8
                                     : Encoding::Legacy;
                }
            } else if (StartsWith("<!--", false)) {
                SkipPast(4, "-->");
            } else if (StartsWith("<![CDATA[", false)) {
                SkipPast(9, "]]>");
            } else if (IsNameStart(m_p[1])) {
                ++m_depth;
                m_deepest = std::max(m_deepest, m_depth);
                ++m_p;
                if (!Tag()) {
                    break;
                }
            } else {
                // "<!" declarations, other "<?" instructions and stray '<'.
                SkipPastGreater();
            }
        }
        return m_deepest;
    }

private:
    enum class Encoding { Unknown, Utf8, Legacy };

    static bool StartsWithNoCase(const std::string& text, const char* prefix)
    {
        const size_t n = std::strlen(prefix);
        return text.size() >= n && std::equal(prefix, prefix + n, text.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    }

    bool StartsWith(const char* prefix, bool ignoreCase) const
    {
        for (size_t i = 0; prefix[i] != 0; ++i) {
            const unsigned char c = m_p[i];
            if (c == 0) {
                return false;
            }
            if (ignoreCase ? std::tolower(c) != std::tolower(static_cast<unsigned char>(prefix[i])) : c != prefix[i]) {
                return false;
            }
        }
        return true;
    }

    // The bytes TinyXML reads as one character of text or of a quoted value.
    size_t CharLength(unsigned char c) const
    {
        if (m_encoding != Encoding::Utf8 || c < 0xc2 || c > 0xf4) {
            return 1;
        }
        return c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    }

    // One character of text or of a quoted value, never past the terminator
    // (the parser's text is padded there); false where the parser fails.
    bool StepChar()
    {
        if (*m_p == '&') {
            return StepEntity();
        }
        for (size_t n = CharLength(*m_p); n > 0 && *m_p != 0; --n) {
            ++m_p;
        }
        return true;
    }

    // TinyXML takes "&#" up to the next ';' anywhere ahead as one character
    // reference when the text between the last '#' (or for "&#x" the last
    // 'x') and that ';' is all digits, whatever lies before them: markup
    // included. Other text fails the parse. A named reference or a lone '&'
    // holds no markup and is read on byte by byte.
    bool StepEntity()
    {
        if (m_p[1] != '#' || m_p[2] == 0) {
            ++m_p;
            return true;
        }
        const bool hex = m_p[2] == 'x';
        if (hex && m_p[3] == 0) {
            return false;
        }
        const unsigned char* end =
            reinterpret_cast<const unsigned char*>(std::strchr(reinterpret_cast<const char*>(m_p + (hex ? 3 : 2)), ';'));
        if (end == nullptr) {
            return false;
        }
        for (const unsigned char* q = end - 1; *q != (hex ? 'x' : '#'); --q) {
            if (hex ? std::isxdigit(*q) == 0 : std::isdigit(*q) == 0) {
                return false;
            }
        }
        m_p = end + 1;
        return true;
    }

    // White space as the parser skips it: in UTF-8 also byte-order marks.
    void SkipSpace()
    {
        for (;;) {
            if (m_encoding == Encoding::Utf8 && m_p[0] == 0xef &&
                ((m_p[1] == 0xbb && m_p[2] == 0xbf) || (m_p[1] == 0xbf && (m_p[2] == 0xbe || m_p[2] == 0xbf)))) {
                m_p += 3;
            } else if (IsSpace(*m_p)) {
                ++m_p;
            } else {
                return;
            }
        }
    }

    void SkipPastGreater()
    {
        while (*m_p != 0 && *m_p != '>') {
            ++m_p;
        }
        if (*m_p != 0) {
            ++m_p;
        }
    }

    // The body of a comment or CDATA section runs to its first end mark.
    void SkipPast(size_t opening, const char* end)
    {
        const char* at = std::strstr(reinterpret_cast<const char*>(m_p + opening), end);
        m_p = at != nullptr ? reinterpret_cast<const unsigned char*>(at) + std::strlen(end)
                            : m_p + opening + std::strlen(reinterpret_cast<const char*>(m_p + opening));
    }

    // From an opening quote past its closing one, character by character;
    // false when the text ends first.
    bool Quoted(std::string* value)
    {
        const unsigned char quote = *m_p++;
        while (*m_p != 0 && *m_p != quote) {
            const unsigned char* from = m_p;
            if (!StepChar()) {
                return false;
            }
            if (value != nullptr) {
                value->append(from, m_p);
            }
        }
        if (*m_p == 0) {
            return false;
        }
        ++m_p;
        return true;
    }

    // After "<name": up to the tag's end; "/>" closes the element again.
    bool Tag()
    {
        while (*m_p != 0) {
            if (*m_p == '"' || *m_p == '\'') {
                if (!Quoted(nullptr)) {
                    return false;
                }
            } else if (*m_p == '/' && m_p[1] == '>') {
                m_p += 2;
                --m_depth;
                return true;
            } else if (*m_p == '>') {
                ++m_p;
                return true;
            } else {
                ++m_p;
            }
        }
        return false;
    }

    // "<?xml": the parser reads version, encoding and standalone as
    // attributes (a '>' inside their quotes does not end it) and steps over
    // anything else up to the first '>'. encoding receives the last encoding
    // value as written; false where the parser fails.
    bool Declaration(std::string& encoding)
    {
        m_p += 5;
        while (*m_p != 0) {
            if (*m_p == '>') {
                ++m_p;
                return true;
            }
            SkipSpace();
            const bool isEncoding = StartsWith("encoding", true);
            if (!isEncoding && !StartsWith("version", true) && !StartsWith("standalone", true)) {
                while (*m_p != 0 && *m_p != '>' && !IsSpace(*m_p)) {
                    ++m_p;
                }
                continue;
            }
            while (IsNameChar(*m_p)) {
                ++m_p;
            }
            SkipSpace();
            if (*m_p != '=') {
                return false;
            }
            ++m_p;
            SkipSpace();
            std::string value;
            if (*m_p == '"' || *m_p == '\'') {
                if (!Quoted(&value)) {
                    return false;
                }
            } else {
                while (*m_p != 0 && !IsSpace(*m_p) && *m_p != '/' && *m_p != '>') {
                    if (*m_p == '"' || *m_p == '\'') {
                        return false;
                    }
                    value += static_cast<char>(*m_p++);
                }
            }
            if (isEncoding) {
                encoding = value;
            }
        }
        return false;
    }

    const unsigned char* m_p;
    unsigned int m_limit;
    unsigned int m_depth = 0;
    unsigned int m_deepest = 0;
    Encoding m_encoding = Encoding::Unknown;
};

} // namespace

unsigned int XmlNestingDepth(const char* text, unsigned int limit)
{
    if (text == nullptr) {
        return 0;
    }
    return DepthScan(text, limit).Run();
}

bool ParseXmlWithinDepth(TiXmlDocument& document, const std::string& text)
{
    if (XmlNestingDepth(text.c_str(), kMaxXmlDepth) > kMaxXmlDepth) {
        return false;
    }
    // In UTF-8 the parser steps over a whole multi-byte character even when
    // the text ends inside it: three more NULs keep it within the buffer.
    std::string padded(text.c_str());
    padded.append(3, '\0');
    document.Parse(padded.c_str());
    return true;
}

bool LoadXmlFileWithinDepth(TiXmlDocument& document, const std::string& path)
{
    unsigned char* data = nullptr;
    int size = 0;
    if (TVO_GetDataFromLocal(path.c_str(), data, size) != 0) {
        delete[] data;
        return false;
    }
    std::string text;
    text.reserve(static_cast<size_t>(size));
    for (int i = 0; i < size && data[i] != 0; ++i) {
        if (data[i] != '\r') {
            text += static_cast<char>(data[i]);
        } else if (i + 1 >= size || data[i + 1] != '\n') {
            text += '\n';
        }
    }
    delete[] data;
    return ParseXmlWithinDepth(document, text) && !document.Error();
}

} // namespace tarvo
