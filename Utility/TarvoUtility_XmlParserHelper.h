#ifndef TARVOUTILITY_XMLPARSERHELPER_H
#define TARVOUTILITY_XMLPARSERHELPER_H

#include <string>

#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_LonLatRect.h"

class TiXmlElement;

namespace tarvo {

// Typed values as attributes or element text of TinyXML elements. Loaders
// give the default for a null element, a missing attribute or missing text;
// writers report false only for a null element or name. Wide text travels as
// narrow GBK text.
class XmlParserHelper {
public:
    static std::string LoadAttributeString(TiXmlElement* element, const char* name, std::string def);
    static std::wstring LoadAttributeWString(TiXmlElement* element, const char* name, std::wstring def);
    static int LoadAttributeInt32(TiXmlElement* element, const char* name, int def);
    static unsigned int LoadAttributeUInt32(TiXmlElement* element, const char* name, unsigned int def);
    static double LoadAttributeDouble(TiXmlElement* element, const char* name, double def);
    // Hexadecimal; the 32-bit value is sign-extended.
    static unsigned long LoadAttributeDWORD(TiXmlElement* element, const char* name, unsigned long def);
    // True only for text beginning with "True" or "true".
    static bool LoadAttributeBool(TiXmlElement* element, const char* name, bool def);

    static std::string LoadTextString(TiXmlElement* element, std::string def);
    static std::wstring LoadTextWString(TiXmlElement* element, std::wstring def);
    static int LoadTextInt32(TiXmlElement* element, int def);
    static double LoadTextDouble(TiXmlElement* element, double def);
    // "north,south,east,west" in degrees, returned in radians; numbers the
    // text lacks come from def (or 0) and are scaled as well.
    static LonLatRect LoadLonLatRect(TiXmlElement* element, LonLatRect* def);
    static TarvoGUID LoadTarvoGUID(TiXmlElement* element, TarvoGUID* def);

    static bool WriteAttributeString(TiXmlElement* element, const char* name, const char* value);
    static bool WriteAttributeWString(TiXmlElement* element, const char* name, const wchar_t* value);
    static bool WriteAttributeInt32(TiXmlElement* element, const char* name, int value);
    static bool WriteAttributeDouble(TiXmlElement* element, const char* name, double value);

    // Each appends one text node.
    static bool WriteTextString(TiXmlElement* element, const char* value);
    static bool WriteTextWString(TiXmlElement* element, const wchar_t* value);
    static bool WriteTextInt32(TiXmlElement* element, int value);
    static bool WriteTextDouble(TiXmlElement* element, double value);
    // Radians in, "north,south,east,west" in degrees out.
    static bool WriteLonLatRect(TiXmlElement* element, LonLatRect& rect);
    static bool WriteTarvoGUID(TiXmlElement* element, TarvoGUID& guid);
};

} // namespace tarvo

#endif
