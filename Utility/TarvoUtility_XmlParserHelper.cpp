/*
 * Moves typed values between TinyXML elements and C++ types, with StringHelper doing most of the
 * conversions. A load first fetches a raw C string through AttributeText or ElementText, where
 * null means there is nothing to read, and then converts it or falls back to the caller's default.
 * Text writers go through AppendText, which adds a node, while attribute writers set the value on
 * the element directly. Nothing is kept between calls.
 */
#include "Utility/TarvoUtility_XmlParserHelper.h"

#include <tinyxml.h>

#include <cstdio>

#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_StringHelper.h"

namespace tarvo {

namespace {

// Folds a null element, a null name and an absent attribute into one null result, so the loaders
// need a single test. The characters stay owned by the element.
const char* AttributeText(TiXmlElement* element, const char* name)
{
    return element != nullptr && name != nullptr ? element->Attribute(name) : nullptr;
}

// TinyXML's GetText looks at the first child alone, so an element that is empty or begins with a
// child element gives null and the loaders use their default.
const char* ElementText(TiXmlElement* element)
{
    return element != nullptr ? element->GetText() : nullptr;
}

bool AppendText(TiXmlElement* element, const std::string& text)
{
    if (element == nullptr) {
        return false;
    }
    // The element takes ownership of the linked node, so it is allocated after the null check. A
    // second write adds another node instead of replacing the first.
    element->LinkEndChild(new TiXmlText(text));
    return true;
}

} // namespace

std::string XmlParserHelper::LoadAttributeString(TiXmlElement* element, const char* name, std::string def)
{
    const char* text = AttributeText(element, name);
    return text != nullptr ? std::string(text) : def;
}

std::wstring XmlParserHelper::LoadAttributeWString(TiXmlElement* element, const char* name, std::wstring def)
{
    const char* text = AttributeText(element, name);
    return text != nullptr ? StringHelper::ToWString(text) : def;
}

int XmlParserHelper::LoadAttributeInt32(TiXmlElement* element, const char* name, int def)
{
    const char* text = AttributeText(element, name);
    return text != nullptr ? StringHelper::ToInt32(text) : def;
}

unsigned int XmlParserHelper::LoadAttributeUInt32(TiXmlElement* element, const char* name, unsigned int def)
{
    const char* text = AttributeText(element, name);
    // The text is read as a signed number and then reinterpreted: a parsed -1 comes back as
    // 4294967295.
    return text != nullptr ? static_cast<unsigned int>(StringHelper::ToInt32(text)) : def;
}

double XmlParserHelper::LoadAttributeDouble(TiXmlElement* element, const char* name, double def)
{
    const char* text = AttributeText(element, name);
    return text != nullptr ? StringHelper::ToDouble(text) : def;
}

unsigned long XmlParserHelper::LoadAttributeDWORD(TiXmlElement* element, const char* name, unsigned long def)
{
    const char* text = AttributeText(element, name);
    if (text == nullptr) {
        return def;
    }
    // Passing through long repeats the sign bit where long has 64 bits: a 32-bit -1 becomes
    // 0xFFFFFFFFFFFFFFFF there.
    return static_cast<unsigned long>(static_cast<long>(StringHelper::ToInt32X(text)));
}

bool XmlParserHelper::LoadAttributeBool(TiXmlElement* element, const char* name, bool def)
{
    const char* text = AttributeText(element, name);
    return text != nullptr ? StringHelper::ToBool(text) : def;
}

std::string XmlParserHelper::LoadTextString(TiXmlElement* element, std::string def)
{
    const char* text = ElementText(element);
    return text != nullptr ? std::string(text) : def;
}

std::wstring XmlParserHelper::LoadTextWString(TiXmlElement* element, std::wstring def)
{
    const char* text = ElementText(element);
    return text != nullptr ? StringHelper::ToWString(text) : def;
}

int XmlParserHelper::LoadTextInt32(TiXmlElement* element, int def)
{
    const char* text = ElementText(element);
    return text != nullptr ? StringHelper::ToInt32(text) : def;
}

double XmlParserHelper::LoadTextDouble(TiXmlElement* element, double def)
{
    const char* text = ElementText(element);
    return text != nullptr ? StringHelper::ToDouble(text) : def;
}

LonLatRect XmlParserHelper::LoadLonLatRect(TiXmlElement* element, LonLatRect* def)
{
    LonLatRect rect;
    if (def != nullptr) {
        rect = *def;
    }
    const char* text = ElementText(element);
    if (text != nullptr) {
        // sscanf stores the numbers in order and stops at the first mismatch. "40,39,117,116" ends
        // as about 0.698, 0.681, 2.042 and 2.025 radians. Without text this block is skipped and
        // the default comes back unscaled.
        std::sscanf(text, "%lf,%lf,%lf,%lf", &rect.m_north, &rect.m_south, &rect.m_east, &rect.m_west);
        rect.m_north *= TarvoMath<double>::s_deg_to_rad;
        rect.m_south *= TarvoMath<double>::s_deg_to_rad;
        rect.m_east *= TarvoMath<double>::s_deg_to_rad;
        rect.m_west *= TarvoMath<double>::s_deg_to_rad;
    }
    return rect;
}

TarvoGUID XmlParserHelper::LoadTarvoGUID(TiXmlElement* element, TarvoGUID* def)
{
    TarvoGUID guid;
    if (def != nullptr) {
        guid = *def;
    }
    const char* text = ElementText(element);
    if (text != nullptr) {
        guid = StringHelper::ToTarvoGUID(text);
    }
    return guid;
}

bool XmlParserHelper::WriteAttributeString(TiXmlElement* element, const char* name, const char* value)
{
    if (element == nullptr || name == nullptr || value == nullptr) {
        return false;
    }
    // Replaces the value if the attribute already exists, unlike the text writers, which append.
    element->SetAttribute(name, value);
    return true;
}

bool XmlParserHelper::WriteAttributeWString(TiXmlElement* element, const char* name, const wchar_t* value)
{
    if (value == nullptr) {
        return false;
    }
    // Element and name are checked by the callee. The converted string is a temporary that lives
    // until the call returns, so its c_str() holds for the whole call.
    return WriteAttributeString(element, name, StringHelper::FromWString(value).c_str());
}

bool XmlParserHelper::WriteAttributeInt32(TiXmlElement* element, const char* name, int value)
{
    if (element == nullptr || name == nullptr) {
        return false;
    }
    element->SetAttribute(name, value);
    return true;
}

bool XmlParserHelper::WriteAttributeDouble(TiXmlElement* element, const char* name, double value)
{
    if (element == nullptr || name == nullptr) {
        return false;
    }
    element->SetDoubleAttribute(name, value);
    return true;
}

bool XmlParserHelper::WriteTextString(TiXmlElement* element, const char* value)
{
    // The null test must come first: && keeps a null pointer from being turned into a std::string.
    return value != nullptr && AppendText(element, value);
}

bool XmlParserHelper::WriteTextWString(TiXmlElement* element, const wchar_t* value)
{
    return value != nullptr && AppendText(element, StringHelper::FromWString(value));
}

bool XmlParserHelper::WriteTextInt32(TiXmlElement* element, int value)
{
    return AppendText(element, StringHelper::FromInt32(value));
}

bool XmlParserHelper::WriteTextDouble(TiXmlElement* element, double value)
{
    return AppendText(element, StringHelper::FromDouble(value));
}

bool XmlParserHelper::WriteLonLatRect(TiXmlElement* element, LonLatRect& rect)
{
    char text[128] = {0};
    // Six decimals are printed, so writing and reading back can shift an edge by half a millionth
    // of a degree, about 5 cm of latitude. Four values such as -179.999999 need under 50 of the
    // 128 characters.
    std::snprintf(text, sizeof(text), "%lf,%lf,%lf,%lf", rect.m_north * TarvoMath<double>::s_rad_to_deg,
                  rect.m_south * TarvoMath<double>::s_rad_to_deg, rect.m_east * TarvoMath<double>::s_rad_to_deg,
                  rect.m_west * TarvoMath<double>::s_rad_to_deg);
    return AppendText(element, text);
}

bool XmlParserHelper::WriteTarvoGUID(TiXmlElement* element, TarvoGUID& guid)
{
    return AppendText(element, StringHelper::FromTarvoGUID(guid));
}

} // namespace tarvo
