#ifndef TARVOUTILITY_STRINGHELPER_H
#define TARVOUTILITY_STRINGHELPER_H

#include <cstddef>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

// Static text conversions. Wide text holds one 16-bit unit per wchar_t,
// whatever the width of wchar_t; an element above 0xFFFF is not a unit and is
// taken as U+FFFD. Raw buffers are new[] and freed by the caller with delete[].
class StringHelper {
public:
    // Narrow parsers; a null text gives 0, false or the zero GUID.
    static int ToInt32(const char* text);
    static int ToInt32X(const char* text);
    static long long ToInt64(const char* text);
    static long long ToInt64X(const char* text);
    static bool ToBool(const char* text);
    static float ToFloat(const char* text);
    static double ToDouble(const char* text);
    static TarvoGUID ToTarvoGUID(const char* text);
    static std::vector<unsigned short> ToUInt16Array(std::string text, const char* delimiters);
    static std::vector<std::string> spliteStr(std::string text, const char* delimiters);

    // Narrow formatters.
    static std::string FromInt16X(unsigned short value);
    static std::string FromInt32(int value);
    static std::string FromInt32X(int value);
    static std::string FromInt64(long long value);
    static std::string FromInt64X(long long value);
    static std::string FromInt64X0(long long value);
    static std::string FromInt64X_NF(long long value);
    static std::string FromBool(bool value);
    static std::string FromFloat(float value);
    static std::string FromDouble(double value);
    static std::string FromVector3f(const Vector3<float>& value);
    static std::string FromVector3d(const Vector3<double>& value);
    static std::string FromTarvoGUID(TarvoGUID const& guid);

    // Wide parsers and formatters.
    static int WToInt32X(const wchar_t* text);
    static int WToInt32(const wchar_t* text);
    static long long WToInt64(const wchar_t* text);
    static long long WToInt64X(const wchar_t* text);
    static float WToFloat(const wchar_t* text);
    static double WToDouble(const wchar_t* text);
    static bool WToBool(const wchar_t* text);
    static TarvoGUID WToTarvoGUID(const wchar_t* text);
    static std::wstring WFromInt32X(unsigned long value);
    static std::wstring WFromInt32(int value);
    static std::wstring WFromInt64(long long value);
    static std::wstring WFromInt64X(long long value);
    static std::wstring WFromInt64X_NF(long long value);
    static std::wstring WFromBool(bool value);
    static std::wstring WFromFloat(float value);
    static std::wstring WFromDouble(double value);
    static std::wstring WFromVector3f(const Vector3<float>& value);
    static std::wstring WFromVector3d(const Vector3<double>& value);
    static std::wstring WFromTarvoGUID(TarvoGUID const& guid);

    // Charset conversions: narrow text is GBK unless the name says UTF-8.
    static char* FromWChar(const wchar_t* text);
    static std::string FromWString(const wchar_t* text);
    static wchar_t* ToWChar(const char* text);
    static std::wstring ToWString(const char* text);
    static unsigned short* ToU16(const char* text);
    static std::string UnicodeToUTF_8(const wchar_t* text);
    static std::wstring UTF_8ToUnicode(const char* text);

    // The text without the prefix when it begins with it.
    static std::string TrimStart(const char* text, const char* prefix);
    static std::wstring TrimStart(const wchar_t* text, const wchar_t* prefix);

    // Length of the prefix that fixed-size text fields keep: the whole text
    // when it fits limit bytes, else limit bytes, stepped back to the lead
    // byte of a UTF-8 character that the limit would cut (a lead byte among
    // the last three before the limit). Other bytes are cut at the limit.
    static size_t Utf8PrefixLength(const char* text, size_t length, size_t limit);
    // Bytes of the UTF-8 character that lead starts: 2 to 4 for a lead
    // byte, 1 for any other byte.
    static size_t Utf8SequenceLength(unsigned char lead);
};

} // namespace tarvo

#endif
