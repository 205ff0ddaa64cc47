/*
 * Checks the conversions between GBK, UTF-16 and UTF-8 and a few C runtime replacements. The GBK
 * tables are compared code by code with iconv as an independent reference, and the few intended
 * differences are listed. The other conversion tests use tables of inputs with an expected result
 * and expected output. Many fill the target with a marker first, so writes beyond the room given
 * or after an error become visible. The helpers bring both sides into one integer form, with -1
 * for a refused code.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_TextEncoding.h"

namespace {

using Units = std::vector<unsigned short>;

// glibc's iconv as the reference for the GBK tables (test time only).
class Iconv {
public:
    // iconv_open reports failure as -1, not null. A test must check ok() before it calls Convert.
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok()) {
            iconv_close(m_cd);
        }
    }
    // Two copies would close the same descriptor twice, so copying is forbidden.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input or returns false.
    bool Convert(const std::string& in, std::string* out)
    {
        // Puts the descriptor back in its initial state, so a failed conversion cannot affect the
        // next one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // iconv takes a pointer to non-const input, so it works on a private copy.
        std::string source(in);
        // Callers convert one character at a time, so 16 bytes are enough.
        char buffer[16];
        char* ip = &source[0];
        size_t il = source.size();
        char* op = buffer;
        size_t ol = sizeof buffer;
        // Input left over counts as a failure too, because a partial conversion would look like a
        // match for a shorter code.
        if (iconv(m_cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) {
            return false;
        }
        // ol is the space still free, so 16 - ol is the number of bytes written.
        out->assign(buffer, sizeof buffer - ol);
        return true;
    }

private:
    iconv_t m_cd;
};

// One GBK code (1 or 2 bytes) to a UTF-16 unit with iconv; -1 when refused.
long IconvDecode(Iconv& cd, const std::string& bytes)
{
    std::string out;
    // One UTF-16 unit is exactly two bytes. Longer output, such as a surrogate pair of four bytes,
    // is treated as refused.
    if (!cd.Convert(bytes, &out) || out.size() != 2) {
        return -1;
    }
    // The low byte comes first: 2D 4E becomes 0x4E2D. Without the casts a byte of 0x80 or more
    // could be sign-extended and spoil the upper bits.
    return static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8);
}

// One unit to its GBK code as an integer (0x41, 0xA1A4); -1 when refused.
long IconvEncode(Iconv& cd, unsigned unit)
{
    std::string in;
    // Writes the unit low byte first, to match the UTF-16LE source encoding that the encoding test
    // opens.
    in.push_back(static_cast<char>(unit & 0xFF));
    in.push_back(static_cast<char>(unit >> 8));
    std::string out;
    if (!cd.Convert(in, &out) || out.empty() || out.size() > 2) {
        return -1;
    }
    long code = 0;
    for (char c : out) {
        // Earlier bytes move up by eight bits, so D6 D0 becomes 0xD6D0, the same form that
        // OurEncode returns.
        code = (code << 8) | static_cast<unsigned char>(c);
    }
    return code;
}

// The decoder returns the number of bytes it used. The code counts as accepted only if that is its
// whole length, so a two-byte code of which one byte was taken is refused.
long OurDecode(const std::string& bytes)
{
    unsigned short unit = 0;
    int n = euc_cn_mbtowc(&unit, bytes.data(), static_cast<int>(bytes.size()));
    if (n != static_cast<int>(bytes.size())) {
        return -1;
    }
    return unit;
}

// Packs a one- or two-byte result into an integer with the lead byte on top, so it can be compared
// directly with IconvEncode.
long OurEncode(unsigned unit)
{
    char out[2];
    int n = euc_cn_wctomb(out, static_cast<int>(unit), 2);
    if (n == 1) {
        return static_cast<unsigned char>(out[0]);
    }
    if (n == 2) {
        return (static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]);
    }
    return -1;
}

std::string Code(unsigned lead, unsigned trail)
{
    // The braces list two characters. With parentheses the first would be taken as a repeat count.
    return std::string{static_cast<char>(lead), static_cast<char>(trail)};
}

// Marks units that nothing has written: one that still holds this value was left alone.
const unsigned short kCanary = 0xEEEE;

// Four extra units behind capacity catch an overrun. The flag u16 selects which of two functions
// runs, so both can be held to the same expectations. The returned units stop before the
// terminator.
Units Decode(const std::string& text, unsigned capacity, bool* ok, bool u16 = false)
{
    Units buffer(capacity + 4, kCanary);
    *ok = u16 ? TVO_U8ToU16(buffer.data(), text.c_str(), capacity)
              : TVO_MultiByteToWideChar(buffer.data(), text.c_str(), capacity);
    for (size_t i = capacity; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], kCanary) << "written beyond capacity " << capacity;
    }
    Units units;
    for (unsigned i = 0; i < capacity && buffer[i] != 0; ++i) {
        units.push_back(buffer[i]);
    }
    return units;
}

// Takes the units by value so that it can append the zero the converter needs to find the end of
// its source. Besides the overrun check, it demands a terminator within capacity.
std::string Encode(Units units, unsigned capacity, bool* ok)
{
    units.push_back(0);
    std::string buffer(capacity + 4, '#');
    *ok = TVO_WideCharToMultiByte(&buffer[0], units.data(), capacity);
    for (size_t i = capacity; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], '#') << "written beyond capacity " << capacity;
    }
    EXPECT_NE(std::memchr(buffer.data(), '\0', capacity), nullptr) << "no terminator within " << capacity;
    return std::string(buffer.c_str());
}

} // namespace

// Every one- and two-byte code decodes as glibc's CP936 decodes it, except
// the byte 0x80, which is no euro sign here.
TEST(GbkTables, DecodingAgreesWithCp936)
{
    // Naming the byte order makes iconv leave out a byte order mark, so a single character stays
    // at two bytes.
    Iconv cp936("UTF-16LE", "CP936");
    ASSERT_TRUE(cp936.ok());
    std::map<std::string, std::pair<long, long>> differences;
    int decoded = 0;
    for (unsigned b = 0; b < 0x100; ++b) {
        std::string bytes(1, static_cast<char>(b));
        if (b >= 0x81 && b <= 0xFE) {
            continue; // lead bytes, below
        }
        long ours = OurDecode(bytes);
        long theirs = b == 0 ? 0 : IconvDecode(cp936, bytes);
        if (ours != theirs) {
            differences[bytes] = {ours, theirs};
        }
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        // The trail range includes values that are illegal, so refusals are compared as well: 126
        // leads times 255 trails make 32130 codes.
        for (unsigned trail = 0x01; trail <= 0xFF; ++trail) {
            std::string bytes = Code(lead, trail);
            long ours = OurDecode(bytes);
            long theirs = IconvDecode(cp936, bytes);
            decoded += ours >= 0;
            if (ours != theirs) {
                differences[bytes] = {ours, theirs};
            }
        }
    }
    // Pins how many two-byte codes are accepted. The comparison alone would not notice if both
    // sides refused too many.
    EXPECT_EQ(decoded, 21791);
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences.begin()->first, "\x80");
    EXPECT_EQ(differences.begin()->second, std::make_pair(-1L, 0x20ACL));
}

// Every BMP unit encodes as glibc's CP936 encodes it, except where GB 2312
// is consulted first (U+30FB, U+2015) and for the euro sign.
TEST(GbkTables, EncodingAgreesWithCp936)
{
    Iconv cp936("CP936", "UTF-16LE");
    ASSERT_TRUE(cp936.ok());
    std::map<unsigned, std::pair<long, long>> differences;
    // The range includes the surrogates. They are no characters on their own, so both sides have
    // to refuse them.
    for (unsigned unit = 1; unit <= 0xFFFF; ++unit) {
        long ours = OurEncode(unit);
        long theirs = IconvEncode(cp936, unit);
        if (ours != theirs) {
            differences[unit] = {ours, theirs};
        }
    }
    // Each pair holds our code first and iconv's second. U+2015 becomes A1AA where CP936 has A844,
    // and U+30FB gets a code that CP936 does not have at all.
    const std::map<unsigned, std::pair<long, long>> expected = {
        {0x2015, {0xA1AA, 0xA844}},
        {0x20AC, {-1, 0x80}},
        {0x30FB, {0xA1A4, -1}},
    };
    EXPECT_EQ(differences, expected);
}

// The ordinal ranks GB 2312 (from glibc's EUC-CN) and then the GBK extension
// regions (from glibc's CP936), each in code-point order.
TEST(GbkTables, OrdinalRanksByCodePoint)
{
    Iconv euc("UTF-16LE", "EUC-CN");
    Iconv cp936("UTF-16LE", "CP936");
    ASSERT_TRUE(euc.ok() && cp936.ok());
    // Two lists are kept because the index counts through GB 2312 first and then goes on with the
    // extension, each ranked separately.
    std::vector<long> gb2312;
    std::vector<long> extension;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1) {
                long unit = IconvDecode(euc, Code(lead, trail));
                if (unit >= 0) {
                    gb2312.push_back(unit);
                }
            }
            // The extension consists of leads 81 to A0 with any trail in the loop, as in 8140, and
            // leads from A8 up with trails to A0, as in A844. 7F is excluded because it is no
            // trail byte.
            bool inExtension = (lead <= 0xA0 || (lead >= 0xA8 && trail <= 0xA0)) && trail != 0x7F;
            if (inExtension) {
                long unit = IconvDecode(cp936, Code(lead, trail));
                if (unit >= 0) {
                    extension.push_back(unit);
                }
            }
        }
    }
    // The codes were gathered in byte order, while the index follows code points, so both lists
    // must be sorted before ranks are compared.
    std::sort(gb2312.begin(), gb2312.end());
    std::sort(extension.begin(), extension.end());
    // The size is also the offset of the second list: the first extension character has index
    // 7445.
    ASSERT_EQ(gb2312.size(), 7445u);
    for (size_t i = 0; i < gb2312.size(); ++i) {
        // U+2015 occurs in both lists, and the lookup answers with its place in the extension. It
        // is skipped here and checked in the next loop.
        if (gb2312[i] != 0x2015) {
            ASSERT_EQ(lt_charset_gbk_get_index(static_cast<unsigned short>(gb2312[i])), static_cast<int>(i))
                << std::hex << gb2312[i];
        }
    }
    for (size_t i = 0; i < extension.size(); ++i) {
        ASSERT_EQ(lt_charset_gbk_get_index(static_cast<unsigned short>(extension[i])), static_cast<int>(7445 + i))
            << std::hex << extension[i];
    }

    struct Case {
        unsigned short unit;
        int index;
    };
    const int u2015 = lt_charset_gbk_get_index(0x2015);
    EXPECT_GE(u2015, 7445);
    // Index 0 has two meanings: it is the rank of U+00A4 and also the answer for units outside
    // GBK. A caller that gets 0 has to check the unit itself.
    const Case cases[] = {
        {0x00A4, 0},                                  // first GB 2312 character
        {0x00A7, 1},
        {0x0041, 0},                                  // not in GBK at all
        {0x20AC, 0},
        {0x00B7, lt_charset_gbk_get_index(0x30FB)},   // looked up as U+30FB
        {0x2014, u2015},                              // looked up as U+2015
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lt_charset_gbk_get_index(c.unit), c.index) << std::hex << c.unit;
    }
}

TEST(GbkConversion, DecodesTextWithReplacements)
{
    struct Case {
        const char* name;
        std::string text;
        unsigned capacity;
        Units expected;
    };
    // Capacity counts units and includes the terminator, so 4 leaves room for "abc". After a bad
    // lead byte just that byte is replaced and decoding resumes at the next one: A1 41 gives a
    // question mark and 'A'.
    const Case cases[] = {
        {"capacity 1 gives only the terminator", "abc", 1, {}},
        {"empty text", "", 8, {}},
        {"capacity bounds the characters", "abcdef", 4, {'a', 'b', 'c'}},
        {"two-byte characters", "\xD6\xD0\xCE\xC4", 8, {0x4E2D, 0x6587}},
        {"two-byte character fills capacity 2", "\xD6\xD0\xCE\xC4", 2, {0x4E2D}},
        {"user-defined code: ? then the trail afresh", "\xA1\x41", 8, {'?', 'A'}},
        {"lead byte as the last byte", "a\xD6", 8, {'a', '?'}},
        {"0x80 is no lead byte", "\x80" "a", 8, {'?', 'a'}},
        {"0xFF is no lead byte", "\xFF", 8, {'?'}},
        {"trail 0x7F is illegal", "\x81\x7F", 8, {'?', 0x7F}},
        {"user-defined area AAA1", "\xAA\xA1", 8, {'?', '?'}},
        {"A1A4 is the middle dot", "\xA1\xA4", 8, {0x00B7}},
        {"A1AA is the em dash", "\xA1\xAA", 8, {0x2014}},
        {"A2A1 is small roman one", "\xA2\xA1\xA2\xAA", 8, {0x2170, 0x2179}},
        {"vertical form A6E0", "\xA6\xE0", 8, {0xFE35}},
        {"GBK/3", "\x81\x40", 8, {0x4E02}},
        {"GBK/5 A844", "\xA8\x44", 8, {0x2015}},
    };
    for (const Case& c : cases) {
        // TVO_U8ToU16 has to give the same results as TVO_MultiByteToWideChar, which means that it
        // reads GBK and not UTF-8.
        for (bool u16 : {false, true}) {
            bool ok = false;
            EXPECT_EQ(Decode(c.text, c.capacity, &ok, u16), c.expected) << c.name << (u16 ? " (U8ToU16)" : "");
            // The result is true even when text was cut or replaced, so it says nothing about
            // loss.
            EXPECT_TRUE(ok) << c.name;
        }
    }
}

TEST(GbkConversion, EncodesWithinCapacity)
{
    struct Case {
        const char* name;
        Units units;
        unsigned capacity;
        std::string expected;
    };
    // Needs 1 + 2 + 2 bytes and a terminator, 6 in total. The capacities 1 to 6 below place the
    // cut at each possible point.
    const Units mixed = {'a', 0x4E2D, 0x4E2D};
    // Capacity counts bytes, with one reserved for the terminator. With capacity 3, 'a' leaves a
    // single byte for text, too little for D6 D0, so a question mark fills it. With capacity 4 the
    // code fits, and no byte is left for a replacement.
    const Case cases[] = {
        {"two-byte characters", {0x4E2D, 0x6587}, 16, "\xD6\xD0\xCE\xC4"},
        {"U+30FB takes the GB 2312 code", {0x30FB}, 8, "\xA1\xA4"},
        {"U+2015 takes the GB 2312 code", {0x2015}, 8, "\xA1\xAA"},
        {"middle dot", {0x00B7}, 8, "\xA1\xA4"},
        {"em dash", {0x2014}, 8, "\xA1\xAA"},
        {"small roman numerals", {0x2170, 0x2179}, 8, "\xA2\xA1\xA2\xAA"},
        {"vertical form", {0xFE35}, 8, "\xA6\xE0"},
        {"GBK/3", {0x4E02}, 8, "\x81\x40"},
        {"no euro sign", {0x20AC}, 8, "?"},
        {"surrogate pair: two question marks", {0xD83D, 0xDE00}, 8, "??"},
        {"capacity 1", mixed, 1, ""},
        {"capacity 2", mixed, 2, "a"},
        {"two-byte code on the terminator's slot", mixed, 3, "a?"},
        {"capacity 4", mixed, 4, "a\xD6\xD0"},
        {"second code on the terminator's slot", mixed, 5, "a\xD6\xD0?"},
        {"exact capacity", mixed, 6, "a\xD6\xD0\xD6\xD0"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Encode(c.units, c.capacity, &ok), c.expected) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }

    // U+30FB does not survive a round trip: A1A4 reads back as U+00B7.
    bool ok = false;
    EXPECT_EQ(Decode(Encode({0x30FB}, 8, &ok), 8, &ok), (Units{0x00B7}));
}

TEST(GbkConversion, RefusesMissingArguments)
{
    unsigned short units[4] = {kCanary, kCanary, kCanary, kCanary};
    char bytes[4] = {'#', '#', '#', '#'};
    const unsigned short text16[] = {'a', 0};
    EXPECT_FALSE(TVO_MultiByteToWideChar(nullptr, "a", 4));
    EXPECT_FALSE(TVO_MultiByteToWideChar(units, nullptr, 4));
    EXPECT_FALSE(TVO_MultiByteToWideChar(units, "a", 0));
    EXPECT_FALSE(TVO_U8ToU16(units, "a", 0));
    // A refused call does not even write a terminator, so the caller's buffer still holds its old
    // content.
    EXPECT_EQ(units[0], kCanary);
    EXPECT_FALSE(TVO_WideCharToMultiByte(nullptr, text16, 4));
    EXPECT_FALSE(TVO_WideCharToMultiByte(bytes, nullptr, 4));
    EXPECT_FALSE(TVO_WideCharToMultiByte(bytes, text16, 0));
    EXPECT_EQ(bytes[0], '#');
}

TEST(GbkConversion, SingleCharacterSteps)
{
    char out[2] = {'#', '#'};
    // -2 means too little room or input, and -1 means that no such character exists. In both cases
    // the output is untouched; success returns the number of bytes.
    EXPECT_EQ(euc_cn_wctomb(out, 0x4E2D, 1), -2);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(euc_cn_wctomb(out, 'a', 0), -2);
    // 0x10000 is refused instead of being cut to its low 16 bits.
    EXPECT_EQ(euc_cn_wctomb(out, 0x10000, 2), -1);
    EXPECT_EQ(euc_cn_wctomb(out, -1, 2), -1);
    EXPECT_EQ(euc_cn_wctomb(out, 0x20AC, 2), -1);
    EXPECT_EQ(out[0], '#');

    unsigned short unit = kCanary;
    // A lead byte on its own may still be completed, so the answer is -2. With the illegal trail
    // 0x20 it becomes -1, since more input would not help.
    EXPECT_EQ(euc_cn_mbtowc(&unit, "\xD6\xD0", 1), -2);
    EXPECT_EQ(euc_cn_mbtowc(&unit, "a", 0), -2);
    EXPECT_EQ(euc_cn_mbtowc(&unit, "\xD6\x20", 2), -1);
    EXPECT_EQ(unit, kCanary);
    EXPECT_EQ(euc_cn_mbtowc(&unit, "a", 1), 1);
    EXPECT_EQ(unit, 'a');
}

TEST(Utf8ToUtf16, ResultsAndUnitsWritten)
{
    struct Case {
        const char* name;
        std::string bytes;
        size_t room;
        int result;
        Units units; // written before the result, nothing after
    };
    // Units converted before an error stay in the target. Missing bytes are reported before
    // illegal ones: FF at the end is exhausted because its sequence is incomplete, while a
    // complete five-byte sequence is illegal. A pair is written whole or not at all, so room for
    // one unit yields nothing.
    const Case cases[] = {
        {"ascii", "Az", 8, TVO_CONVERSION_OK, {'A', 'z'}},
        {"two bytes", "\xC3\xA9", 8, TVO_CONVERSION_OK, {0xE9}},
        {"three bytes", "\xE4\xB8\xAD", 8, TVO_CONVERSION_OK, {0x4E2D}},
        {"four bytes as a pair", "\xF0\x9F\x98\x80", 8, TVO_CONVERSION_OK, {0xD83D, 0xDE00}},
        {"highest code point", "\xF4\x8F\xBF\xBF", 8, TVO_CONVERSION_OK, {0xDBFF, 0xDFFF}},
        {"nul byte", std::string("a\0", 2), 8, TVO_CONVERSION_OK, {'a', 0}},
        {"overlong C0 80", "\xC0\x80", 8, TVO_SOURCE_ILLEGAL, {}},
        {"overlong E0 80 80", "\xE0\x80\x80", 8, TVO_SOURCE_ILLEGAL, {}},
        {"overlong F0 80 80 80", "\xF0\x80\x80\x80", 8, TVO_SOURCE_ILLEGAL, {}},
        {"encoded surrogate", "a\xED\xA0\x80", 8, TVO_SOURCE_ILLEGAL, {'a'}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 8, TVO_SOURCE_ILLEGAL, {}},
        {"five bytes", "\xF8\x88\x80\x80\x80", 8, TVO_SOURCE_ILLEGAL, {}},
        {"six bytes", "\xFC\x84\x80\x80\x80\x80", 8, TVO_SOURCE_ILLEGAL, {}},
        {"lone continuation", "\x80", 8, TVO_SOURCE_ILLEGAL, {}},
        {"bad continuation", "\xC3\x41", 8, TVO_SOURCE_ILLEGAL, {}},
        {"cut three-byte", "a\xE4\xB8", 8, TVO_SOURCE_EXHAUSTED, {'a'}},
        {"cut four-byte", "\xF0\x9F\x98", 8, TVO_SOURCE_EXHAUSTED, {}},
        {"cut six-byte lead", "a\xFF", 8, TVO_SOURCE_EXHAUSTED, {'a'}},
        {"target full", "ab", 1, TVO_TARGET_EXHAUSTED, {'a'}},
        {"pair needs two units", "\xF0\x9F\x98\x80", 1, TVO_TARGET_EXHAUSTED, {}},
        {"no target", "a", 0, TVO_TARGET_EXHAUSTED, {}},
        {"empty source", "", 0, TVO_CONVERSION_OK, {}},
    };
    for (const Case& c : cases) {
        // Both modes must agree in this direction: lenient conversion does not accept encoded
        // surrogates either.
        for (int flags : {TVO_STRICT_CONVERSION, TVO_LENIENT_CONVERSION}) {
            // The two spare units keep the check behind the last expected unit inside the vector,
            // even when the target is full.
            Units target(c.room + 2, kCanary);
            int result = ConvertUTF8toUTF16(c.bytes.data(), c.bytes.data() + c.bytes.size(), target.data(),
                                            target.data() + c.room, flags);
            EXPECT_EQ(result, c.result) << c.name << " flags " << flags;
            Units written(target.begin(), target.begin() + c.units.size());
            EXPECT_EQ(written, c.units) << c.name;
            EXPECT_EQ(target[c.units.size()], kCanary) << c.name << ": wrote past what it reported";
        }
    }
}

TEST(Utf16ToUtf8, ResultsAndBytesWritten)
{
    struct Case {
        const char* name;
        Units units;
        int flags;
        size_t room;
        int result;
        std::string bytes;
    };
    const int strict = TVO_STRICT_CONVERSION;
    const int lenient = TVO_LENIENT_CONVERSION;
    // Strict mode rejects an unpaired surrogate, while lenient mode writes it as three bytes:
    // 0xD83D becomes ED A0 BD. A high surrogate at the very end is exhausted in both modes,
    // because its partner could still follow. With room 3, 'a' leaves two bytes, so a three-byte
    // character is not started.
    const Case cases[] = {
        {"ascii", {'A'}, strict, 8, TVO_CONVERSION_OK, "A"},
        {"two bytes", {0xE9}, strict, 8, TVO_CONVERSION_OK, "\xC3\xA9"},
        {"three bytes", {0x4E2D}, strict, 8, TVO_CONVERSION_OK, "\xE4\xB8\xAD"},
        {"surrogate pair", {0xD83D, 0xDE00}, strict, 8, TVO_CONVERSION_OK, "\xF0\x9F\x98\x80"},
        {"zero unit", {'a', 0}, strict, 8, TVO_CONVERSION_OK, std::string("a\0", 2)},
        {"high surrogate last, strict", {'a', 0xD83D}, strict, 8, TVO_SOURCE_EXHAUSTED, "a"},
        {"high surrogate last, lenient", {'a', 0xD83D}, lenient, 8, TVO_SOURCE_EXHAUSTED, "a"},
        {"unpaired high, strict", {0xD83D, 'a'}, strict, 8, TVO_SOURCE_ILLEGAL, ""},
        {"unpaired high, lenient", {0xD83D, 'a'}, lenient, 8, TVO_CONVERSION_OK, "\xED\xA0\xBD" "a"},
        {"lone low, strict", {'a', 0xDE00}, strict, 8, TVO_SOURCE_ILLEGAL, "a"},
        {"lone low, lenient", {0xDE00}, lenient, 8, TVO_CONVERSION_OK, "\xED\xB8\x80"},
        {"exact room", {0x4E2D}, strict, 3, TVO_CONVERSION_OK, "\xE4\xB8\xAD"},
        {"no room for three bytes", {'a', 0x4E2D}, strict, 3, TVO_TARGET_EXHAUSTED, "a"},
        {"no room for four bytes", {0xD83D, 0xDE00}, lenient, 3, TVO_TARGET_EXHAUSTED, ""},
    };
    for (const Case& c : cases) {
        std::string target(c.room + 2, '#');
        int result = ConvertUTF16toUTF8(c.units.data(), c.units.data() + c.units.size(), &target[0],
                                        &target[0] + c.room, c.flags);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(target.substr(0, c.bytes.size()), c.bytes) << c.name;
        EXPECT_EQ(target[c.bytes.size()], '#') << c.name << ": wrote past what it reported";
    }
}

TEST(Utf8Legality, Sequences)
{
    struct Case {
        std::string bytes;
        bool legal;
    };
    // Most rows sit on either side of a limit for the second byte. After E0 it must be at least A0
    // and after F0 at least 90, or the form is overlong; after ED it may reach 9F, which keeps
    // surrogates out, and after F4 8F. C1 BF would be 0x7F in two bytes. An empty range is not
    // legal.
    const Case cases[] = {
        {"A", true},
        {"\xC2\x80", true},
        {"\xC3", false},                  // ends before its continuation
        {"\xC1\xBF", false},              // overlong
        {"\xE0\xA0\x80", true},
        {"\xE0\x9F\xBF", false},          // overlong
        {"\xED\x9F\xBF", true},
        {"\xED\xA0\x80", false},          // surrogate
        {"\xF0\x90\x80\x80", true},
        {"\xF0\x8F\xBF\xBF", false},      // overlong
        {"\xF4\x8F\xBF\xBF", true},
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xF8\x88\x80\x80\x80", false},  // five bytes
        {"\xE4\x41\xAD", false},          // bad continuation
        {"\x80", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLegalUTF8Sequence(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.legal)
            << ::testing::PrintToString(c.bytes);
    }
    // Only the first sequence counts.
    const char text[] = "\xC3\xA9\xFF";
    EXPECT_TRUE(isLegalUTF8Sequence(text, text + 3));
}

TEST(UtfWrappers, TrueOnlyForCompleteConversion)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    // The length counts bytes and decides whether the zero byte is converted: the first row passes
    // 4 for a three-byte character, so its terminator is included.
    const Case cases[] = {
        {"text with its nul", std::string("\xE4\xB8\xAD\0", 4), true},
        {"overlong C0 80", "\xC0\x80", false},
        {"five-byte sequence", "\xF8\x88\x80\x80\x80", false},
        {"cut by the length", "\xE4\xB8", false},
    };
    for (const Case& c : cases) {
        // A UTF-8 byte never yields more than one unit, so the byte count is enough room.
        Units target(c.bytes.size() + 1, kCanary);
        EXPECT_EQ(TVO_UTF8ToWideChar(target.data(), c.bytes.data(), static_cast<unsigned>(c.bytes.size())), c.ok)
            << c.name;
    }
    Units target(5, kCanary);
    ASSERT_TRUE(TVO_UTF8ToWideChar(target.data(), "\xE4\xB8\xAD", 3));
    EXPECT_EQ(target, (Units{0x4E2D, kCanary, kCanary, kCanary, kCanary})); // no terminator of its own

    const unsigned short chinese[] = {0x4E2D, 0};
    std::string bytes(8, '#');
    // The count of 2 includes the zero unit, so three bytes and a zero are written and the other
    // four stay as they were.
    ASSERT_TRUE(TVO_WideCharToUTF8(&bytes[0], chinese, 2));
    EXPECT_EQ(bytes, std::string("\xE4\xB8\xAD\0####", 8));
    const unsigned short high[] = {0xD83D};
    // A high surrogate with nothing after it fails, since the conversion ends with input missing.
    EXPECT_FALSE(TVO_WideCharToUTF8(&bytes[0], high, 1));
    EXPECT_FALSE(TVO_UTF8ToWideChar(nullptr, "a", 1));
    EXPECT_FALSE(TVO_WideCharToUTF8(nullptr, chinese, 1));
}

TEST(CRuntimeHelpers, WcslenStricmpSprintf)
{
    // The length counts units up to the first zero. 0xFFFF counts like any other unit, and the 'b'
    // behind the zero does not.
    const unsigned short text[] = {'a', 0xFFFF, 0, 'b', 0};
    EXPECT_EQ(TVO_Wcslen(text), 2u);
    EXPECT_EQ(TVO_Wcslen(nullptr), 0u);

    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    // Results are exactly -1, 0 or 1. Only the case of ASCII letters is ignored, so E9 and C9
    // differ, and null sorts before any text.
    const Case cases[] = {
        {"abc", "ABC", 0}, {"ab", "abc", -1}, {"b", "A", 1}, {"", "", 0},
        {"abc", "ab", 1},  {"a\xE9", "a\xC9", 1}, {nullptr, "a", -1}, {"a", nullptr, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TVO_Stricmp(c.a, c.b), c.result)
            << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
    }

    char buffer[16];
    EXPECT_EQ(TVO_Sprintf_s(buffer, sizeof buffer, "x=%d", 42), 4);
    EXPECT_STREQ(buffer, "x=42");
    // Cut text: terminated within the size, result is the full length.
    EXPECT_EQ(TVO_Sprintf_s(buffer, 3, "x=%d", 42), 4);
    EXPECT_STREQ(buffer, "x=");
    // With no buffer and size 0 the call just measures, so a caller can allocate the result plus
    // one byte for the terminator.
    EXPECT_EQ(TVO_Sprintf_s(nullptr, 0, "%s", "abc"), 3);
}
