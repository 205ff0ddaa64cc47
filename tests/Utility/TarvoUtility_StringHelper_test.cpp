#include <gtest/gtest.h>

#include <cstring>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_StringHelper.h"

using tarvo::StringHelper;

namespace {

// Takes the two 64-bit halves as numbers, so a test can state exactly which bits belong in which
// word of the text.
TarvoGUID Guid(uint64_t data1, uint64_t data2)
{
    TarvoGUID guid;
    guid.data1 = data1;
    guid.data2 = data2;
    return guid;
}

// Each wchar_t must hold one 16-bit unit.
std::vector<unsigned> Elements(const std::wstring& text)
{
    // As plain numbers the units can be listed exactly, and a character packed into one element,
    // such as 0x1F600, would not pass for its surrogate pair.
    return std::vector<unsigned>(text.begin(), text.end());
}

std::string Printf(const char* format, double value)
{
    // The longest value formatted here is -DBL_MAX: a sign, 309 digits, a point and 16 decimals,
    // 327 characters in all, well within 2048.
    std::vector<char> buffer(2048);
    std::snprintf(buffer.data(), buffer.size(), format, value);
    return buffer.data();
}

} // namespace

TEST(StringHelperParse, IntegersFromText)
{
    // One text goes through four parsers: decimal and hexadecimal, 32 and 64 bits wide. Parsing
    // stops at the first character that does not fit, so "1A" is 1 in decimal and 26 in
    // hexadecimal. Text without a leading number, null included, gives 0, which cannot be told
    // from a real zero.
    struct Case {
        const char* text;
        int int32;
        int int32x;
        long long int64;
        long long int64x;
    };
    const Case cases[] = {
        {nullptr, 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"1A", 1, 26, 1, 26},
        {"zz", 0, 0, 0, 0},
        {"abc", 0, 0xABC, 0, 0xABC},
        {"0x1f", 0, 31, 0, 31},
        {"-42", -42, -0x42, -42, -0x42},
        {"ffffffff", 0, -1, 0, 0xFFFFFFFFLL},
        {"12 34", 12, 0x12, 12, 0x12},
    };
    for (const Case& c : cases) {
        const char* shown = c.text ? c.text : "(null)";
        EXPECT_EQ(StringHelper::ToInt32(c.text), c.int32) << shown;
        EXPECT_EQ(StringHelper::ToInt32X(c.text), c.int32x) << shown;
        EXPECT_EQ(StringHelper::ToInt64(c.text), c.int64) << shown;
        EXPECT_EQ(StringHelper::ToInt64X(c.text), c.int64x) << shown;
    }
    // Sixteen hexadecimal digits fill the whole 64-bit pattern, so the top bit becomes the sign
    // instead of the value being clamped to the largest positive number.
    EXPECT_EQ(StringHelper::ToInt64X("ffffffffffffffff"), -1);
    EXPECT_EQ(StringHelper::ToInt64X("8000000000000000"), INT64_MIN);
    EXPECT_EQ(StringHelper::ToInt64("-9000000000"), -9000000000LL);
}

TEST(StringHelperParse, BoolsAndReals)
{
    struct BoolCase {
        const char* text;
        bool value;
    };
    // Only the start of the text is compared, with "True" or "true", so "trueish" passes. "TRUE"
    // and "1" are false, and text that is too short does not match.
    const BoolCase bools[] = {
        {"True", true}, {"true", true}, {"trueish", true}, {"TRUE", false},
        {"1", false},   {"tru", false}, {"", false},       {nullptr, false},
    };
    for (const BoolCase& c : bools) {
        EXPECT_EQ(StringHelper::ToBool(c.text), c.value) << (c.text ? c.text : "(null)");
    }
    EXPECT_EQ(StringHelper::WToBool(L"true1"), true);
    EXPECT_EQ(StringHelper::WToBool(L"TRUE"), false);
    EXPECT_EQ(StringHelper::WToBool(nullptr), false);

    EXPECT_DOUBLE_EQ(StringHelper::ToDouble("121.4737021"), 121.4737021);
    EXPECT_FLOAT_EQ(StringHelper::ToFloat("0.1"), 0.1f);
    EXPECT_EQ(StringHelper::ToDouble(nullptr), 0.0);
    EXPECT_EQ(StringHelper::ToFloat("x"), 0.0f);
}

TEST(StringHelperFormat, NumbersAsText)
{
    struct Case {
        std::string actual;
        const char* expected;
    };
    // Padding and letter case belong to the expected form: 16-bit and 32-bit hexadecimal is upper
    // case with 4 and 8 digits, while 64-bit is lower case with 16. The X0 and NF forms drop the
    // leading zeros, and (1 << 32) + 2 shows that the upper half is kept.
    const Case cases[] = {
        {StringHelper::FromInt16X(171), "00AB"},
        {StringHelper::FromInt16X(0xFFFF), "FFFF"},
        {StringHelper::FromInt32(-7), "-7"},
        {StringHelper::FromInt32X(-1), "FFFFFFFF"},
        {StringHelper::FromInt32X(0xAB), "000000AB"},
        {StringHelper::FromInt64(-9000000000LL), "-9000000000"},
        {StringHelper::FromInt64X(4660), "0000000000001234"},
        {StringHelper::FromInt64X(-1), "ffffffffffffffff"},
        {StringHelper::FromInt64X(0x0123456789ABCDEFLL), "0123456789abcdef"},
        {StringHelper::FromInt64X0(4660), "1234"},
        {StringHelper::FromInt64X0(0), "0"},
        {StringHelper::FromInt64X0((1LL << 32) + 2), "100000002"},
        {StringHelper::FromInt64X_NF(0xABCLL), "abc"},
        {StringHelper::FromInt64X_NF(-1), "ffffffffffffffff"},
        {StringHelper::FromBool(true), "true"},
        {StringHelper::FromBool(false), "false"},
        {StringHelper::FromFloat(1.5f), "1.500000"},
        {StringHelper::FromDouble(0.5), "0.5000000000000000"},
        {StringHelper::FromVector3f(tarvo::Vector3<float>(1.5f, -2.0f, 3.25f)), "1.500000,-2.000000,3.250000"},
        {StringHelper::FromVector3d(tarvo::Vector3<double>(121.5, 31.25, 2.0)),
         "121.5000000000000000,31.2500000000000000,2.0000000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

// Fixed-point texts of large values run to hundreds of characters.
TEST(StringHelperFormat, HugeValuesAreNotCut)
{
    const std::string huge = StringHelper::FromDouble(1e308);
    EXPECT_EQ(huge, Printf("%.16f", 1e308));
    // 1e308 has 309 digits before the point; with the point and 16 decimals the text is 326
    // characters long.
    EXPECT_EQ(huge.size(), 309u + 1 + 16);
    EXPECT_EQ(StringHelper::FromDouble(-DBL_MAX), Printf("%.16f", -DBL_MAX));
    EXPECT_EQ(StringHelper::FromFloat(FLT_MAX), Printf("%.6f", FLT_MAX));

    // The three parts take 326, 327 and 318 characters, and two commas bring the text to 973. A
    // buffer sized for ordinary coordinates would cut it.
    const std::string v = StringHelper::FromVector3d(tarvo::Vector3<double>(DBL_MAX, -DBL_MAX, 1e300));
    const std::string expected =
        Printf("%.16f", DBL_MAX) + "," + Printf("%.16f", -DBL_MAX) + "," + Printf("%.16f", 1e300);
    EXPECT_EQ(v, expected);
    const std::wstring w = StringHelper::WFromDouble(1e308);
    EXPECT_EQ(w.size(), huge.size());
    EXPECT_EQ(StringHelper::WFromVector3d(tarvo::Vector3<double>(DBL_MAX, -DBL_MAX, 1e300)).size(),
              expected.size());
}

TEST(StringHelperGuid, TextForm)
{
    EXPECT_EQ(StringHelper::FromTarvoGUID(TarvoGUID()), "00000000-00000000-00000000-00000000");
    EXPECT_EQ(StringHelper::ToTarvoGUID("00000000-00000000-00000000-00000000"), TarvoGUID());

    // Words in memory order: low then high half of each 64-bit word.
    const TarvoGUID g = Guid(0x1122334455667788ULL, 0x99AABBCCDDEEFF00ULL);
    const std::string text = StringHelper::FromTarvoGUID(g);
    // data1 0x1122334455667788 gives 55667788 and then 11223344, and data2 follows the same way.
    // The text is written in lower case, but upper case is read as well.
    EXPECT_EQ(text, "55667788-11223344-ddeeff00-99aabbcc");
    EXPECT_EQ(StringHelper::ToTarvoGUID(text.c_str()), g);
    EXPECT_EQ(StringHelper::ToTarvoGUID("55667788-11223344-DDEEFF00-99AABBCC"), g);
    EXPECT_EQ(StringHelper::WFromTarvoGUID(g), L"55667788-11223344-ddeeff00-99aabbcc");
    EXPECT_EQ(StringHelper::WToTarvoGUID(L"55667788-11223344-ddeeff00-99aabbcc"), g);

    // These values have all bits set, just the lowest or highest bit set, or words with leading
    // zeros. The last kind fails if a word is written without padding to eight digits.
    const TarvoGUID samples[] = {Guid(~0ULL, ~0ULL), Guid(1, 0), Guid(0, 1ULL << 63), Guid(0xDEADBEEF, 0xFEEDFACE0000)};
    for (const TarvoGUID& s : samples) {
        EXPECT_EQ(StringHelper::ToTarvoGUID(StringHelper::FromTarvoGUID(s).c_str()), s);
    }

    // Words not read stay 0.
    EXPECT_EQ(StringHelper::ToTarvoGUID("00000001-00000002"), Guid(0x0000000200000001ULL, 0));
    // Unreadable text and null both give the zero GUID, so a caller cannot tell them from a real
    // GUID of zeros.
    EXPECT_EQ(StringHelper::ToTarvoGUID("garbage"), TarvoGUID());
    EXPECT_EQ(StringHelper::ToTarvoGUID(nullptr), TarvoGUID());
    EXPECT_EQ(StringHelper::WToTarvoGUID(nullptr), TarvoGUID());
}

TEST(StringHelperSplit, TokensAndCodes)
{
    // Each character of the second argument is a separator by itself, and the empty token between
    // the two commas is skipped instead of becoming 0.
    EXPECT_EQ(StringHelper::ToUInt16Array("1,,2;3", ",;"), (std::vector<unsigned short>{1, 2, 3}));
    // Values are cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(StringHelper::ToUInt16Array("70000", "#"), (std::vector<unsigned short>{4464}));
    // 16777217 becomes 16777216 on its way through float.
    EXPECT_EQ(StringHelper::ToUInt16Array("16777217#-1", "#"), (std::vector<unsigned short>{0, 0xFFFF}));
    // As a float, 2147483647 rounds up to 2147483648, whose low 16 bits are 0.
    EXPECT_EQ(StringHelper::ToUInt16Array("2147483647", "#"), (std::vector<unsigned short>{0}));
    EXPECT_TRUE(StringHelper::ToUInt16Array("", "#").empty());
    EXPECT_TRUE(StringHelper::ToUInt16Array("###", "#").empty());

    // The empty pieces between the double underscore and after the last one are dropped. A null
    // separator, tested next, returns the whole text as one piece.
    EXPECT_EQ(StringHelper::spliteStr("a_b__c_", "_"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(StringHelper::spliteStr("abc", nullptr), (std::vector<std::string>{"abc"}));
}

TEST(StringHelperTrim, PrefixRemovedOnce)
{
    struct Case {
        const char* text;
        const char* prefix;
        const char* expected;
    };
    // Removal happens once and only at the very start, so a doubled prefix leaves one behind. A
    // text shorter than the prefix, "file:/", is returned whole.
    const Case cases[] = {
        {"file://abc", "file://", "abc"},
        {"file://abc", "assets://", "file://abc"},
        {"abcfile://", "file://", "abcfile://"},
        {"file://file://x", "file://", "file://x"},
        {"file:/", "file://", "file:/"},
        {"abc", "", "abc"},
        {"abc", nullptr, "abc"},
        {nullptr, "x", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringHelper::TrimStart(c.text, c.prefix), c.expected);
        std::wstring text = StringHelper::ToWString(c.text);
        std::wstring prefix = StringHelper::ToWString(c.prefix);
        // The rows run again through the wide overload. Null has to be passed on as null, because
        // ToWString turns it into empty text and the null case would go untested.
        EXPECT_EQ(StringHelper::TrimStart(c.text ? text.c_str() : nullptr, c.prefix ? prefix.c_str() : nullptr),
                  StringHelper::ToWString(c.expected));
    }
}

TEST(StringHelperCharset, EmptyAndNull)
{
    // The functions that return a raw array give null for empty input, not an empty array, so
    // callers must check before use. Those that return a string give an empty one.
    EXPECT_EQ(StringHelper::FromWChar(L""), nullptr);
    EXPECT_EQ(StringHelper::FromWChar(nullptr), nullptr);
    EXPECT_EQ(StringHelper::ToWChar(""), nullptr);
    EXPECT_EQ(StringHelper::ToWChar(nullptr), nullptr);
    EXPECT_EQ(StringHelper::ToU16(""), nullptr);
    EXPECT_EQ(StringHelper::ToWString(nullptr), L"");
    EXPECT_EQ(StringHelper::FromWString(nullptr), "");
    EXPECT_EQ(StringHelper::UnicodeToUTF_8(L""), "");
    EXPECT_EQ(StringHelper::UTF_8ToUnicode(nullptr), L"");
    EXPECT_EQ(StringHelper::WToInt32X(L""), 0);
    EXPECT_EQ(StringHelper::WToInt64(nullptr), 0);
}

// Wide text holds one 16-bit unit per wchar_t, although wchar_t is wider here.
TEST(StringHelperCharset, WideTextIsSixteenBitUnits)
{
    // GBK both ways.
    const std::wstring zhongwen = StringHelper::ToWString("\xD6\xD0\xCE\xC4" "a");
    // Five GBK bytes become three elements: D6 D0 is 0x4E2D, CE C4 is 0x6587, and the last byte is
    // the plain letter.
    EXPECT_EQ(Elements(zhongwen), (std::vector<unsigned>{0x4E2D, 0x6587, 'a'}));
    EXPECT_EQ(StringHelper::FromWString(zhongwen.c_str()), "\xD6\xD0\xCE\xC4" "a");
    char* narrow = StringHelper::FromWChar(L"\x4E2D?");
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "\xD6\xD0?");
    // The returned array belongs to the caller and has to be released with delete[]. The same
    // holds for ToWChar and ToU16 below.
    delete[] narrow;
    wchar_t* wide = StringHelper::ToWChar("\xA1\x41");
    ASSERT_NE(wide, nullptr);
    // A1 41 is not a character, so the lead byte becomes a question mark and 0x41 is read again as
    // 'A' instead of being swallowed.
    EXPECT_EQ(Elements(wide), (std::vector<unsigned>{'?', 'A'}));
    delete[] wide;
    unsigned short* u16 = StringHelper::ToU16("\xD6\xD0z");
    ASSERT_NE(u16, nullptr);
    EXPECT_EQ(u16[0], 0x4E2D);
    EXPECT_EQ(u16[1], 'z');
    EXPECT_EQ(u16[2], 0);
    delete[] u16;

    // A character above U+FFFF is a surrogate pair of two elements.
    const std::wstring smile = StringHelper::UTF_8ToUnicode("a\xF0\x9F\x98\x80");
    // 0x1F600 - 0x10000 = 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
    // give 0xDE00.
    EXPECT_EQ(Elements(smile), (std::vector<unsigned>{'a', 0xD83D, 0xDE00}));
    EXPECT_EQ(StringHelper::UnicodeToUTF_8(smile.c_str()), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(StringHelper::UnicodeToUTF_8(L"\x4E2D\xE9"), "\xE4\xB8\xAD\xC3\xA9");
    // GBK has no code for this character, and its two halves are replaced one by one, hence two
    // question marks.
    EXPECT_EQ(StringHelper::FromWString(smile.c_str()), "a??");

    // An element that is no 16-bit unit is not cut to its low half.
    const wchar_t notUnit[] = {L'a', static_cast<wchar_t>(0x10041), 0};
    // Cutting 0x10041 to 16 bits would give 0x41 and a false "aA". UTF-8 output gets U+FFFD
    // instead, and GBK output a question mark.
    EXPECT_EQ(StringHelper::UnicodeToUTF_8(notUnit), "a\xEF\xBF\xBD");
    EXPECT_EQ(StringHelper::FromWString(notUnit), "a?");
}

TEST(StringHelperCharset, InvalidUtf8GivesEmptyText)
{
    // The rows are an overlong zero, a five-byte form, a cut character and an encoded surrogate.
    // One bad sequence discards the whole result, including the valid letters before it.
    const char* cases[] = {"a\xC0\x80", "\xF8\x88\x80\x80\x80", "ok\xE4\xB8", "\xED\xA0\x80"};
    for (const char* c : cases) {
        EXPECT_EQ(StringHelper::UTF_8ToUnicode(c), L"") << ::testing::PrintToString(std::string(c));
    }
    // A lone surrogate in wide text is written by itself.
    EXPECT_EQ(StringHelper::UnicodeToUTF_8(L"\xD83D" L"a"), "\xED\xA0\xBD" "a");
}

TEST(StringHelperWide, ParsersAndFormatters)
{
    EXPECT_EQ(StringHelper::WToInt32X(L"1A"), 26);
    EXPECT_EQ(StringHelper::WToInt32(L"-12"), -12);
    EXPECT_EQ(StringHelper::WToInt64(L"9000000000"), 9000000000LL);
    EXPECT_EQ(StringHelper::WToInt64X(L"ffffffffffffffff"), -1);
    EXPECT_DOUBLE_EQ(StringHelper::WToDouble(L"2.5"), 2.5);
    EXPECT_FLOAT_EQ(StringHelper::WToFloat(L"0.25"), 0.25f);

    // The argument is wider than 32 bits here, and only the low 32 are printed: 0x1ABCDEF01
    // becomes ABCDEF01.
    EXPECT_EQ(StringHelper::WFromInt32X(0x1ABCDEF01UL), L"ABCDEF01");
    EXPECT_EQ(StringHelper::WFromInt32(-5), L"-5");
    EXPECT_EQ(StringHelper::WFromInt64(-9000000000LL), L"-9000000000");
    EXPECT_EQ(StringHelper::WFromInt64X(4660), L"0000000000001234");
    EXPECT_EQ(StringHelper::WFromInt64X_NF(4660), L"1234");
    EXPECT_EQ(StringHelper::WFromBool(true), L"true");
    EXPECT_EQ(StringHelper::WFromBool(false), L"false");
    EXPECT_EQ(StringHelper::WFromFloat(1.5f), L"1.500000");
    EXPECT_EQ(StringHelper::WFromVector3f(tarvo::Vector3<float>(1, 2, 3)), L"1.000000,2.000000,3.000000");
}

TEST(Utf8PrefixTest, CutsOnlyBeforeACharacterStart)
{
    struct Case {
        const char* text;
        size_t limit;
        size_t expected;
    };
    const Case cases[] = {
        {"abc", 5, 3},
        {"abc", 3, 3},
        {"abcd", 3, 3},
        {"a\xC3\xA9z", 2, 1},          // inside the two-byte character
        {"a\xC3\xA9z", 3, 3},          // right behind it
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, 3},
        {"\xF0\x9F\x98\x80!", 3, 0},   // no whole character fits
        {"", 0, 0},
        // Bytes that are no UTF-8 there are cut at the limit.
        {"\xC3\xA9\x80\x80\x80\x80", 4, 4},
        {"ab\x80\x80", 3, 3},
        {"ab\x80", 2, 2},
        {"\xC3\xA9\x80", 2, 2},          // the character before the stray byte is whole
        {"a\xC3z", 2, 2},                  // a lead byte without its continuation
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", 6, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tarvo::StringHelper::Utf8PrefixLength(c.text, std::strlen(c.text), c.limit), c.expected)
            << c.text << " " << c.limit;
    }
    EXPECT_EQ(tarvo::StringHelper::Utf8PrefixLength(nullptr, 4, 2), 0u);
    const std::string continuations(2000, '\x80');
    EXPECT_EQ(tarvo::StringHelper::Utf8PrefixLength(continuations.data(), continuations.size(), 1024), 1024u);
}
