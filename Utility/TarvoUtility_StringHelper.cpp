#include "Utility/TarvoUtility_StringHelper.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "Utility/TarvoUtility_TextEncoding.h"

namespace tarvo {

namespace {

// Longest text the 32-bit capacities of the conversions can describe.
const size_t kMaxConvertible = (UINT_MAX - 4) / 3;

// printf into a buffer sized from the formatted length: "%.16f" of 1e308
// alone is 326 characters.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // The measuring pass uses up its argument list, so it gets a copy and leaves args intact for
    // the pass that writes.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        // The measured length leaves out the terminating NUL that vsnprintf also writes, hence the
        // extra element. A negative length means a formatting error and yields empty text.
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(args);
    return text;
}

// Wide text to 16-bit units, one per element, plus a 0 unit.
std::vector<unsigned short> ToUnits(const wchar_t* text, size_t length)
{
    std::vector<unsigned short> units(length + 1, 0);
    for (size_t i = 0; i < length; ++i) {
        uint32_t value = static_cast<uint32_t>(text[i]);
        // Replacing a large value with a single unit, not a surrogate pair, keeps the unit count
        // equal to length, on which the callers' buffer sizes depend.
        units[i] = value <= 0xFFFF ? static_cast<unsigned short>(value) : 0xFFFD;
    }
    return units;
}

// Stops at the first 0 unit, so the array must hold one. A surrogate pair stays two wchar_t
// elements, even where wchar_t could hold the whole character.
std::wstring FromUnits(const unsigned short* units)
{
    std::wstring text;
    for (const unsigned short* p = units; *p != 0; ++p) {
        text.push_back(static_cast<wchar_t>(*p));
    }
    return text;
}

// Tokenises the caller's own copy in place.
std::vector<std::string> Split(std::string& text, const char* delimiters)
{
    const char* separators = delimiters != nullptr ? delimiters : "";
    std::vector<std::string> tokens;
    // strtok_r gives strtok's tokens without its process-wide position.
    char* position = nullptr;
    // Each delimiter found is overwritten with a NUL, and runs of delimiters count as one: "1,,2"
    // split at "," gives "1" and "2", with no empty token between them.
    for (char* token = strtok_r(&text[0], separators, &position); token != nullptr;
         token = strtok_r(nullptr, separators, &position)) {
        tokens.emplace_back(token);
    }
    return tokens;
}

TarvoGUID FromWords(const unsigned int words[4])
{
    TarvoGUID guid;
    // The first word is the low half of data1: words 1 and 2 give 0x0000000200000001. The cast
    // must come before the shift, since shifting a 32-bit value by 32 bits is undefined.
    guid.data1 = static_cast<uint64_t>(words[0]) | (static_cast<uint64_t>(words[1]) << 32);
    guid.data2 = static_cast<uint64_t>(words[2]) | (static_cast<uint64_t>(words[3]) << 32);
    return guid;
}

// FromWChar gives null for null, empty, overlong or unconvertible text, so parse has to accept
// null. Its result must not point into the narrow text, which is freed before the return.
template <typename Result, typename Parse>
Result ParseWide(const wchar_t* text, Parse parse)
{
    char* narrow = StringHelper::FromWChar(text);
    Result result = parse(narrow);
    SafeDeleteArraySetNull(narrow);
    return result;
}

} // namespace

int StringHelper::ToInt32(const char* text)
{
    // Leading white space is skipped and parsing ends at the first character that is no digit, so
    // "12ab" gives 12 and "ab" gives 0.
    return text != nullptr ? std::atoi(text) : 0;
}

int StringHelper::ToInt32X(const char* text)
{
    // Preset because sscanf leaves it alone when no hex digit is found. Reading as unsigned lets
    // "FFFFFFFF" through as a full bit pattern, which becomes -1 in the cast.
    unsigned int value = 0;
    if (text != nullptr) {
        std::sscanf(text, "%x", &value);
    }
    return static_cast<int>(value);
}

long long StringHelper::ToInt64(const char* text)
{
    long long value = 0;
    if (text != nullptr) {
        std::sscanf(text, "%lld", &value);
    }
    return value;
}

long long StringHelper::ToInt64X(const char* text)
{
    unsigned long long value = 0;
    if (text != nullptr) {
        std::sscanf(text, "%llx", &value);
    }
    return static_cast<long long>(value);
}

bool StringHelper::ToBool(const char* text)
{
    // Only the first four characters count, and only in these two spellings: "trueish" is true,
    // while "TRUE" and "1" are false.
    return text != nullptr && (std::strncmp(text, "True", 4) == 0 || std::strncmp(text, "true", 4) == 0);
}

float StringHelper::ToFloat(const char* text)
{
    return text != nullptr ? static_cast<float>(std::atof(text)) : 0.0f;
}

double StringHelper::ToDouble(const char* text)
{
    return text != nullptr ? std::atof(text) : 0.0;
}

TarvoGUID StringHelper::ToTarvoGUID(const char* text)
{
    unsigned int words[4] = {0, 0, 0, 0};
    if (text != nullptr) {
        // Each field takes at most eight hex digits and scanning ends at the first mismatch, so
        // "00000001-00000002" fills two words and leaves data2 at 0.
        std::sscanf(text, "%08x-%08x-%08x-%08x", &words[0], &words[1], &words[2], &words[3]);
    }
    return FromWords(words);
}

// The text is taken by value because Split writes NULs into it; the caller's string stays whole.
std::vector<unsigned short> StringHelper::ToUInt16Array(std::string text, const char* delimiters)
{
    std::vector<unsigned short> values;
    for (const std::string& token : Split(text, delimiters)) {
        // Kept through float so codes read as they always have: above 2^24 they round first.
        float wide = static_cast<float>(std::atoi(token.c_str()));
        // 2^31 does not fit an int; take the value the hardware conversion gives.
        int whole = wide >= 2147483648.0f ? INT_MIN : static_cast<int>(wide);
        // Only the low 16 bits remain: 65537 becomes 1 and -1 becomes 65535. The float step shows
        // here too: 16777217 rounds to 16777216 and so gives 0, not 1.
        values.push_back(static_cast<unsigned short>(whole));
    }
    return values;
}

std::vector<std::string> StringHelper::spliteStr(std::string text, const char* delimiters)
{
    return Split(text, delimiters);
}

std::string StringHelper::FromInt16X(unsigned short value)
{
    return Format("%04X", static_cast<unsigned int>(value));
}

std::string StringHelper::FromInt32(int value)
{
    return Format("%d", value);
}

std::string StringHelper::FromInt32X(int value)
{
    return Format("%08X", static_cast<unsigned int>(value));
}

std::string StringHelper::FromInt64(long long value)
{
    return Format("%lld", value);
}

std::string StringHelper::FromInt64X(long long value)
{
    uint64_t bits = static_cast<uint64_t>(value);
    // Both halves are padded to eight digits, so the result has 16 lower-case digits whatever the
    // value: 255 gives "00000000000000ff". FromInt32X uses upper case instead.
    return Format("%08x%08x", static_cast<unsigned int>(bits >> 32), static_cast<unsigned int>(bits & 0xFFFFFFFFu));
}

std::string StringHelper::FromInt64X0(long long value)
{
    uint64_t bits = static_cast<uint64_t>(value);
    unsigned int high = static_cast<unsigned int>(bits >> 32);
    unsigned int low = static_cast<unsigned int>(bits & 0xFFFFFFFFu);
    // The low half is padded only when a high half precedes it. 0x100000002 gives "100000002";
    // without the padding it would read "12".
    if (high != 0) {
        return Format("%x%08x", high, low);
    }
    return Format("%x", low);
}

std::string StringHelper::FromInt64X_NF(long long value)
{
    return Format("%llx", static_cast<unsigned long long>(value));
}

std::string StringHelper::FromBool(bool value)
{
    return value ? "true" : "false";
}

std::string StringHelper::FromFloat(float value)
{
    // Six decimals are fixed, so small values lose their digits: 0.0000001 comes out as "0.000000"
    // and does not survive a round trip.
    return Format("%.6f", static_cast<double>(value));
}

std::string StringHelper::FromDouble(double value)
{
    return Format("%.16f", value);
}

std::string StringHelper::FromVector3f(const Vector3<float>& value)
{
    return Format("%.6f,%.6f,%.6f", static_cast<double>(value.x), static_cast<double>(value.y),
                  static_cast<double>(value.z));
}

std::string StringHelper::FromVector3d(const Vector3<double>& value)
{
    return Format("%.16f,%.16f,%.16f", value.x, value.y, value.z);
}

std::string StringHelper::FromTarvoGUID(TarvoGUID const& guid)
{
    // Prints the low half of each 64-bit part first, matching the word order in FromWords, so
    // ToTarvoGUID reads the text back to the same GUID.
    return Format("%08x-%08x-%08x-%08x", static_cast<unsigned int>(guid.data1 & 0xFFFFFFFFu),
                  static_cast<unsigned int>(guid.data1 >> 32), static_cast<unsigned int>(guid.data2 & 0xFFFFFFFFu),
                  static_cast<unsigned int>(guid.data2 >> 32));
}

int StringHelper::WToInt32X(const wchar_t* text)
{
    return ParseWide<int>(text, ToInt32X);
}

int StringHelper::WToInt32(const wchar_t* text)
{
    return ParseWide<int>(text, ToInt32);
}

long long StringHelper::WToInt64(const wchar_t* text)
{
    return ParseWide<long long>(text, ToInt64);
}

long long StringHelper::WToInt64X(const wchar_t* text)
{
    return ParseWide<long long>(text, ToInt64X);
}

float StringHelper::WToFloat(const wchar_t* text)
{
    return ParseWide<float>(text, ToFloat);
}

double StringHelper::WToDouble(const wchar_t* text)
{
    return ParseWide<double>(text, ToDouble);
}

bool StringHelper::WToBool(const wchar_t* text)
{
    // Compares the wide text directly, with no temporary buffer, under the same four-character
    // rule as ToBool.
    return text != nullptr && (std::wcsncmp(text, L"True", 4) == 0 || std::wcsncmp(text, L"true", 4) == 0);
}

TarvoGUID StringHelper::WToTarvoGUID(const wchar_t* text)
{
    unsigned int words[4] = {0, 0, 0, 0};
    if (text != nullptr) {
        std::swscanf(text, L"%08x-%08x-%08x-%08x", &words[0], &words[1], &words[2], &words[3]);
    }
    return FromWords(words);
}

std::wstring StringHelper::WFromInt32X(unsigned long value)
{
    // unsigned long has 64 bits on some platforms. The mask keeps the low 32, so 0x1FFFFFFFF gives
    // "FFFFFFFF" there.
    return ToWString(FromInt32X(static_cast<int>(static_cast<unsigned int>(value & 0xFFFFFFFFu))).c_str());
}

std::wstring StringHelper::WFromInt32(int value)
{
    return ToWString(FromInt32(value).c_str());
}

std::wstring StringHelper::WFromInt64(long long value)
{
    return ToWString(FromInt64(value).c_str());
}

std::wstring StringHelper::WFromInt64X(long long value)
{
    return ToWString(FromInt64X(value).c_str());
}

std::wstring StringHelper::WFromInt64X_NF(long long value)
{
    return ToWString(FromInt64X_NF(value).c_str());
}

std::wstring StringHelper::WFromBool(bool value)
{
    return value ? L"true" : L"false";
}

std::wstring StringHelper::WFromFloat(float value)
{
    return ToWString(FromFloat(value).c_str());
}

std::wstring StringHelper::WFromDouble(double value)
{
    return ToWString(FromDouble(value).c_str());
}

std::wstring StringHelper::WFromVector3f(const Vector3<float>& value)
{
    return ToWString(FromVector3f(value).c_str());
}

std::wstring StringHelper::WFromVector3d(const Vector3<double>& value)
{
    return ToWString(FromVector3d(value).c_str());
}

std::wstring StringHelper::WFromTarvoGUID(TarvoGUID const& guid)
{
    return ToWString(FromTarvoGUID(guid).c_str());
}

// Null stands for every case without a result: null, empty or overlong text, and a failed
// conversion. Callers therefore cannot tell empty input from failure.
char* StringHelper::FromWChar(const wchar_t* text)
{
    if (text == nullptr || text[0] == 0) {
        return nullptr;
    }
    size_t length = std::wcslen(text);
    if (length > kMaxConvertible) {
        return nullptr;
    }
    std::vector<unsigned short> units = ToUnits(text, length);
    // Allows two GBK bytes for each unit plus the NUL, so 2 units get 5 bytes. The kMaxConvertible
    // check above keeps this sum within 32 bits.
    unsigned int capacity = static_cast<unsigned int>(2 * length + 1);
    char* buffer = new char[capacity]();
    if (!TVO_WideCharToMultiByte(buffer, units.data(), capacity)) {
        SafeDeleteArraySetNull(buffer);
    }
    return buffer;
}

std::string StringHelper::FromWString(const wchar_t* text)
{
    char* narrow = FromWChar(text);
    std::string result = narrow != nullptr ? std::string(narrow) : std::string();
    SafeDeleteArraySetNull(narrow);
    return result;
}

wchar_t* StringHelper::ToWChar(const char* text)
{
    if (text == nullptr || text[0] == '\0') {
        return nullptr;
    }
    size_t length = std::strlen(text);
    if (length > kMaxConvertible) {
        return nullptr;
    }
    // A character takes at least one byte in the narrow text, so length + 1 units hold the longest
    // result and its terminator.
    std::vector<unsigned short> units(length + 1, 0);
    if (!TVO_MultiByteToWideChar(units.data(), text, static_cast<unsigned int>(length + 1))) {
        return nullptr;
    }
    // Allocated only once the conversion has succeeded, so the failure return above has no raw
    // buffer to free.
    wchar_t* buffer = new wchar_t[length + 1]();
    for (size_t i = 0; i <= length; ++i) {
        buffer[i] = static_cast<wchar_t>(units[i]);
    }
    return buffer;
}

std::wstring StringHelper::ToWString(const char* text)
{
    wchar_t* wide = ToWChar(text);
    std::wstring result = wide != nullptr ? std::wstring(wide) : std::wstring();
    SafeDeleteArraySetNull(wide);
    return result;
}

unsigned short* StringHelper::ToU16(const char* text)
{
    if (text == nullptr || text[0] == '\0') {
        return nullptr;
    }
    size_t length = std::strlen(text);
    if (length > kMaxConvertible) {
        return nullptr;
    }
    // Sized by bytes, which is enough because no byte yields more than one unit.
    unsigned short* buffer = new unsigned short[length + 1]();
    if (!TVO_U8ToU16(buffer, text, static_cast<unsigned int>(length + 1))) {
        SafeDeleteArraySetNull(buffer);
    }
    return buffer;
}

std::string StringHelper::UnicodeToUTF_8(const wchar_t* text)
{
    if (text == nullptr || text[0] == 0) {
        return std::string();
    }
    size_t length = std::wcslen(text);
    if (length > kMaxConvertible) {
        return std::string();
    }
    // The terminating 0 unit is converted too and ends the UTF-8 text.
    std::vector<unsigned short> units = ToUnits(text, length);
    // A 16-bit unit needs at most three UTF-8 bytes. The length + 1 units, terminator included,
    // take up to 3 * length + 3 bytes, and one is spare.
    std::vector<char> buffer(3 * length + 4, '\0');
    if (!TVO_WideCharToUTF8(buffer.data(), units.data(), static_cast<unsigned int>(length + 1))) {
        return std::string();
    }
    return std::string(buffer.data());
}

std::wstring StringHelper::UTF_8ToUnicode(const char* text)
{
    if (text == nullptr || text[0] == '\0') {
        return std::wstring();
    }
    size_t length = std::strlen(text);
    if (length > kMaxConvertible) {
        return std::wstring();
    }
    // Room for the length + 1 units the conversion is told it may use.
    std::vector<unsigned short> units(length + 2, 0);
    if (!TVO_UTF8ToWideChar(units.data(), text, static_cast<unsigned int>(length + 1))) {
        return std::wstring();
    }
    return FromUnits(units.data());
}

std::string StringHelper::TrimStart(const char* text, const char* prefix)
{
    if (text == nullptr) {
        return std::string();
    }
    if (prefix != nullptr) {
        size_t length = std::strlen(prefix);
        // Removes the prefix once, not repeatedly: "aab" without "a" is "ab".
        if (std::strncmp(text, prefix, length) == 0) {
            return std::string(text + length);
        }
    }
    return std::string(text);
}

std::wstring StringHelper::TrimStart(const wchar_t* text, const wchar_t* prefix)
{
    if (text == nullptr) {
        return std::wstring();
    }
    if (prefix != nullptr) {
        size_t length = std::wcslen(prefix);
        if (std::wcsncmp(text, prefix, length) == 0) {
            return std::wstring(text + length);
        }
    }
    return std::wstring(text);
}

size_t StringHelper::Utf8PrefixLength(const char* text, size_t length, size_t limit)
{
    if (text == nullptr || length <= limit) {
        return text == nullptr ? 0 : length;
    }
    if ((static_cast<unsigned char>(text[limit]) & 0xC0) != 0x80) {
        return limit;  // the limit falls before a character start
    }
    // A character is at most four bytes: its lead byte, if the limit cuts it,
    // is one of the last three before the limit. Text that is no UTF-8 there
    // is cut at the limit.
    for (size_t back = 1; back <= 3 && back <= limit; ++back) {
        const unsigned char byte = static_cast<unsigned char>(text[limit - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        if ((byte & 0xC0) != 0xC0) {
            break;
        }
        return Utf8SequenceLength(byte) > back ? limit - back : limit;
    }
    return limit;
}

size_t StringHelper::Utf8SequenceLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

} // namespace tarvo
