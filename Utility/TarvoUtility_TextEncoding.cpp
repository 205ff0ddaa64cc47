/*
 * Converts text between GBK and 16-bit units through constant tables, and between UTF-8 and UTF-16
 * by arithmetic, with a few string helpers at the end. The GBK grids are indexed by code for
 * decoding, while lists of grid positions sorted by character let the encoder binary-search the
 * same data, so grid and list must change together. The buffer-level GBK calls loop over
 * euc_cn_mbtowc and euc_cn_wctomb, which check their input and then rely on DecodePair and
 * EncodeUnit. The UTF converters check room before each character and stop with a result code at
 * the first failure.
 */
#include "Utility/TarvoUtility_TextEncoding.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace {

#include "Utility/TarvoUtility_TextEncodingTables.inc"

template <typename T, size_t N>
constexpr unsigned CountOf(const T (&)[N])
{
    return static_cast<unsigned>(N);
}

// Columns are the trail bytes a row covers: 0xA1..0xFE is 94, 0x40..0xFE without 0x7F is 190, and
// 0x40..0xA0 without 0x7F is 96.
const unsigned kGb2312Columns = 94;
const unsigned kGbk3Columns = 190;
const unsigned kGbk45Columns = 96;
const unsigned kGb2312Count = CountOf(kGb2312ByUnit);
const unsigned kGbk3Size = CountOf(kGbk3Units);
const unsigned kGbkExtCount = CountOf(kGbkExtByUnit);
const unsigned kCp936ExtraCount = CountOf(kCp936ExtraCodes);

// DecodePair indexes these grids without a bounds check, so each must hold every row of its lead
// range. For GB 2312 that is 87 rows of 94, or 8178 entries.
static_assert(CountOf(kGb2312Units) == (0xF7 - 0xA1 + 1) * kGb2312Columns, "GB 2312 table shape");
static_assert(CountOf(kGbk3Units) == (0xA0 - 0x81 + 1) * kGbk3Columns, "GBK/3 table shape");
static_assert(CountOf(kGbk45Units) == (0xFE - 0xA8 + 1) * kGbk45Columns, "GBK/4 table shape");
static_assert(CountOf(kCp936ExtraUnits) == CountOf(kCp936ExtraCodes), "extra codes pair up");

// Trail bytes of the extension regions skip 0x7F.
unsigned TrailIndex(unsigned trail) { return trail - 0x40 - (trail > 0x7F ? 1 : 0); }
// Inverse of TrailIndex: index 0x3E gives 0x7E and 0x3F gives 0x80.
unsigned TrailFromIndex(unsigned index) { return 0x40 + index + (index >= 0x3F ? 1 : 0); }

// Extension positions number two grids as one: kGbk3Units takes the first 6080 and kGbk45Units
// follows. The entries of kGbkExtByUnit use this numbering.
unsigned short ExtUnitAt(unsigned position)
{
    return position < kGbk3Size ? kGbk3Units[position] : kGbk45Units[position - kGbk3Size];
}

// Rebuilds the code from the position by division. Position 190 starts the second GBK/3 row and
// gives 0x8240; position 6080 is the first past that grid and gives 0xA840.
unsigned ExtCodeAt(unsigned position)
{
    if (position < kGbk3Size) {
        return ((0x81 + position / kGbk3Columns) << 8) | TrailFromIndex(position % kGbk3Columns);
    }
    position -= kGbk3Size;
    return ((0xA8 + position / kGbk45Columns) << 8) | TrailFromIndex(position % kGbk45Columns);
}

// Rank of `unit` in a table ordered by code point, or -1.
template <typename UnitAt>
int FindRank(const unsigned short* order, unsigned count, unsigned unit, UnitAt unitAt)
{
    // Finds the first entry not below `unit`. `order` holds positions, not characters, so each
    // comparison goes through unitAt. With an empty table, or a unit above the last entry, low
    // ends equal to count, which must be tested before order[low] is read.
    unsigned low = 0;
    unsigned high = count;
    while (low < high) {
        unsigned mid = low + (high - low) / 2;
        if (unitAt(order[mid]) < unit) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low < count && unitAt(order[low]) == unit) {
        return static_cast<int>(low);
    }
    return -1;
}

int Gb2312Rank(unsigned unit)
{
    return FindRank(kGb2312ByUnit, kGb2312Count, unit, [](unsigned p) { return kGb2312Units[p]; });
}

int GbkExtRank(unsigned unit)
{
    return FindRank(kGbkExtByUnit, kGbkExtCount, unit, ExtUnitAt);
}

// The character of a two-byte code (trail 0x40..0xFE), or 0.
unsigned DecodePair(unsigned lead, unsigned trail)
{
    // The caller must have ruled out trails below 0x40 and 0xFF, which would index outside their
    // row. Lead ranges overlap, so the trail decides: with lead 0xB0, a trail from 0xA1 up reads
    // the GB 2312 grid and a lower one reads kGbk45Units.
    if (lead >= 0xA1 && lead <= 0xF7) {
        // Code page 936 reads these two GB 2312 codes differently.
        if (lead == 0xA1 && trail == 0xA4) {
            return 0x00B7;
        }
        if (lead == 0xA1 && trail == 0xAA) {
            return 0x2014;
        }
        if (trail >= 0xA1) {
            unsigned unit = kGb2312Units[(lead - 0xA1) * kGb2312Columns + (trail - 0xA1)];
            if (unit != 0) {
                return unit;
            }
            // A zero entry means the grid has no character here. Codes with other leads skip the
            // extra list and drop through to the tests below.
            if (lead == 0xA6 || lead == 0xA8) {
                unsigned code = (lead << 8) | trail;
                for (unsigned i = 0; i < kCp936ExtraCount; ++i) {
                    if (kCp936ExtraCodes[i] == code) {
                        return kCp936ExtraUnits[i];
                    }
                }
            }
        }
    }
    // TrailIndex has no slot for 0x7F: it would return 0x3F, the slot of 0x80, and yield the wrong
    // character.
    if (trail == 0x7F) {
        return 0;
    }
    if (lead >= 0x81 && lead <= 0xA0) {
        return kGbk3Units[(lead - 0x81) * kGbk3Columns + TrailIndex(trail)];
    }
    if (lead >= 0xA8 && trail <= 0xA0) {
        return kGbk45Units[(lead - 0xA8) * kGbk45Columns + TrailIndex(trail)];
    }
    // Ten consecutive characters are computed instead of looked up: 0xA2A3 gives 0x2172.
    if (lead == 0xA2 && trail >= 0xA1 && trail <= 0xAA) {
        return 0x2170 + (trail - 0xA1);
    }
    return 0;
}

// The two-byte code of a character (0x80 and above), or 0.
unsigned EncodeUnit(unsigned unit)
{
    // The first hit wins, so a character present in both lists gets its GB 2312 code. The rank is
    // only a place in the sorted list; the position stored there gives the code: 95 is row 1,
    // column 1, hence 0xA2A2.
    int rank = Gb2312Rank(unit);
    if (rank >= 0) {
        unsigned position = kGb2312ByUnit[rank];
        return ((0xA1 + position / kGb2312Columns) << 8) | (0xA1 + position % kGb2312Columns);
    }
    rank = GbkExtRank(unit);
    if (rank >= 0) {
        return ExtCodeAt(kGbkExtByUnit[rank]);
    }
    if (unit >= 0x2170 && unit <= 0x2179) {
        return 0xA2A1 + (unit - 0x2170);
    }
    for (unsigned i = 0; i < kCp936ExtraCount; ++i) {
        if (kCp936ExtraUnits[i] == unit) {
            return kCp936ExtraCodes[i];
        }
    }
    // The way back for the two characters DecodePair returns without reading its grid, when the
    // lists above do not hold them.
    if (unit == 0x00B7) {
        return 0xA1A4;
    }
    if (unit == 0x2014) {
        return 0xA1AA;
    }
    return 0;
}

// Text that does not fit is cut and the result is still true; false means a null pointer or zero
// capacity.
bool DecodeGbk(unsigned short* dst, const char* src, unsigned int capacity)
{
    if (dst == nullptr || src == nullptr || capacity == 0) {
        return false;
    }
    // The byte after a lead byte is at worst the terminator, so telling the
    // step that `capacity` bytes are available never lets it read past the text.
    const int available = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
    unsigned int written = 0;
    const char* p = src;
    while (written < capacity - 1 && *p != '\0') {
        unsigned short unit = 0;
        int consumed = euc_cn_mbtowc(&unit, p, available);
        if (consumed > 0) {
            dst[written++] = unit;
            p += consumed;
        } else {
            // Resume at the next byte so a bad lead byte does not swallow a good one.
            dst[written++] = '?';
            ++p;
        }
    }
    dst[written] = 0;
    return true;
}

// Judges by the lead byte alone. Continuation bytes give 0 and leads from 0xF8 up give 4 or 5;
// IsLegalUtf8 then refuses the former by value and the latter by length.
int TrailingBytes(unsigned char lead)
{
    if (lead < 0xC0) {
        return 0;
    }
    if (lead < 0xE0) {
        return 1;
    }
    if (lead < 0xF0) {
        return 2;
    }
    if (lead < 0xF8) {
        return 3;
    }
    if (lead < 0xFC) {
        return 4;
    }
    return 5;
}

// `length` must be the one TrailingBytes implies for the lead, and that many bytes must be
// readable.
bool IsLegalUtf8(const unsigned char* s, int length)
{
    if (length < 1 || length > 4) {
        return false;
    }
    unsigned char lead = s[0];
    if (length == 1) {
        return lead < 0x80;
    }
    if (lead < 0xC2 || lead > 0xF4) {
        return false;
    }
    for (int i = 1; i < length; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) {
            return false;
        }
    }
    // Overlong forms, UTF-16 surrogates and values above U+10FFFF.
    unsigned char second = s[1];
    // E0 80 80 would spell U+0000 in three bytes, ED A0 80 is the surrogate 0xD800, and F4 90 80
    // 80 is 0x110000.
    switch (lead) {
    case 0xE0: return second >= 0xA0;
    case 0xED: return second <= 0x9F;
    case 0xF0: return second >= 0x90;
    case 0xF4: return second <= 0x8F;
    default: return true;
    }
}

// Whole units left. A null or reversed pair counts as no room, so the converters report a full
// target instead of writing.
ptrdiff_t Room(const void* cursor, const void* end, size_t unitSize)
{
    if (cursor == nullptr || end == nullptr || end <= cursor) {
        return 0;
    }
    return (static_cast<const char*>(end) - static_cast<const char*>(cursor)) / static_cast<ptrdiff_t>(unitSize);
}

} // namespace

extern "C" {

int euc_cn_mbtowc(unsigned short* dst, const char* src, int available)
{
    if (dst == nullptr || src == nullptr) {
        return -1;
    }
    if (available < 1) {
        return -2;
    }
    unsigned lead = static_cast<unsigned char>(src[0]);
    if (lead < 0x80) {
        *dst = static_cast<unsigned short>(lead);
        return 1;
    }
    if (lead == 0x80 || lead == 0xFF) {
        return -1;
    }
    if (available < 2) {
        return -2;
    }
    unsigned trail = static_cast<unsigned char>(src[1]);
    // Keeps the table indexes in DecodePair inside their row, and rejects a terminator standing
    // where the trail should be.
    if (trail < 0x40 || trail == 0xFF) {
        return -1;
    }
    unsigned unit = DecodePair(lead, trail);
    if (unit == 0) {
        return -1;
    }
    *dst = static_cast<unsigned short>(unit);
    return 2;
}

int euc_cn_wctomb(char* dst, int unit, int room)
{
    if (dst == nullptr || unit < 0 || unit > 0xFFFF) {
        return -1;
    }
    if (unit < 0x80) {
        if (room < 1) {
            return -2;
        }
        dst[0] = static_cast<char>(unit);
        return 1;
    }
    unsigned code = EncodeUnit(static_cast<unsigned>(unit));
    // Tested before the room, so a character without a code gives -1 however little room is left.
    if (code == 0) {
        return -1;
    }
    if (room < 2) {
        return -2;
    }
    dst[0] = static_cast<char>(code >> 8);
    dst[1] = static_cast<char>(code & 0xFF);
    return 2;
}

int lt_charset_gbk_get_index(unsigned short unit)
{
    // 0x2014 and 0x00B7 are looked up as 0x2015 and 0x30FB, so each pair shares one index. 0x2015
    // skips the GB 2312 list and is ranked among the extensions.
    unsigned u = unit;
    if (u == 0x2014) {
        u = 0x2015;
    } else if (u == 0x00B7) {
        u = 0x30FB;
    }
    if (u != 0x2015) {
        int rank = Gb2312Rank(u);
        if (rank >= 0) {
            return rank;
        }
    }
    int rank = GbkExtRank(u);
    if (rank >= 0) {
        // Extension characters are numbered after the GB 2312 ones, so a longer kGb2312ByUnit
        // would shift their indexes.
        return static_cast<int>(kGb2312Count) + rank;
    }
    return 0;
}

bool TVO_MultiByteToWideChar(unsigned short* dst, const char* src, unsigned int capacity)
{
    return DecodeGbk(dst, src, capacity);
}

bool TVO_U8ToU16(unsigned short* dst, const char* src, unsigned int capacity)
{
    return DecodeGbk(dst, src, capacity);
}

// Each unit is encoded by itself; surrogate halves are not joined. Cut text still returns true, as
// in DecodeGbk.
bool TVO_WideCharToMultiByte(char* dst, const unsigned short* src, unsigned int capacity)
{
    if (dst == nullptr || src == nullptr || capacity == 0) {
        return false;
    }
    unsigned int written = 0;
    const unsigned short* p = src;
    while (written < capacity - 1 && *p != 0) {
        // Room stops short of the terminator's slot: a two-byte code that
        // would land on it is refused by the step and becomes '?'.
        unsigned int left = capacity - 1 - written;
        int room = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        int count = euc_cn_wctomb(dst + written, *p, room);
        if (count > 0) {
            written += static_cast<unsigned int>(count);
        } else {
            dst[written++] = '?';
        }
        ++p;
    }
    dst[written] = '\0';
    return true;
}

unsigned int TVO_Wcslen(const unsigned short* text)
{
    if (text == nullptr) {
        return 0;
    }
    unsigned int n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

bool TVO_UTF8ToWideChar(unsigned short* dst, const char* src, unsigned int length)
{
    if (dst == nullptr || src == nullptr) {
        return false;
    }
    // A source byte yields at most one unit, so a destination of the required size cannot fill up.
    // On failure, units already converted stay in dst.
    return ConvertUTF8toUTF16(src, src + length, dst, dst + (static_cast<size_t>(length) + 1),
                              TVO_LENIENT_CONVERSION) == TVO_CONVERSION_OK;
}

bool TVO_WideCharToUTF8(char* dst, const unsigned short* src, unsigned int length)
{
    if (dst == nullptr || src == nullptr) {
        return false;
    }
    // One unit needs at most three bytes, and a surrogate pair four for its two units, hence the
    // factor 3.
    return ConvertUTF16toUTF8(src, src + length, dst, dst + (3 * static_cast<size_t>(length) + 1),
                              TVO_LENIENT_CONVERSION) == TVO_CONVERSION_OK;
}

int ConvertUTF16toUTF8(const unsigned short* sourceStart, const unsigned short* sourceEnd,
                       char* targetStart, char* targetEnd, int flags)
{
    if (sourceStart == nullptr || sourceEnd == nullptr) {
        return TVO_CONVERSION_OK;
    }
    const bool lenient = flags == TVO_LENIENT_CONVERSION;
    const unsigned short* s = sourceStart;
    char* t = targetStart;
    while (s < sourceEnd) {
        unsigned long cp = *s++;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate as the last unit is reported in lenient mode too, since its partner
            // may come with more input.
            if (s >= sourceEnd) {
                return TVO_SOURCE_EXHAUSTED;
            }
            unsigned long low = *s;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0xF400 + 0x200 + 0x10000 = 0x1F600.
                // A lenient mismatch leaves `s` alone, so the next unit is converted on its own.
                cp = ((cp - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
                ++s;
            } else if (!lenient) {
                return TVO_SOURCE_ILLEGAL;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF && !lenient) {
            return TVO_SOURCE_ILLEGAL;
        }
        // A lone surrogate let through by lenient mode takes the three-byte form. For example,
        // 0x4E2D becomes E4 B8 AD.
        int bytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (Room(t, targetEnd, 1) < bytes) {
            return TVO_TARGET_EXHAUSTED;
        }
        switch (bytes) {
        case 1:
            t[0] = static_cast<char>(cp);
            break;
        case 2:
            t[0] = static_cast<char>(0xC0 | (cp >> 6));
            t[1] = static_cast<char>(0x80 | (cp & 0x3F));
            break;
        case 3:
            t[0] = static_cast<char>(0xE0 | (cp >> 12));
            t[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            t[2] = static_cast<char>(0x80 | (cp & 0x3F));
            break;
        default:
            t[0] = static_cast<char>(0xF0 | (cp >> 18));
            t[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            t[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            t[3] = static_cast<char>(0x80 | (cp & 0x3F));
            break;
        }
        t += bytes;
    }
    return TVO_CONVERSION_OK;
}

int ConvertUTF8toUTF16(const char* sourceStart, const char* sourceEnd,
                       unsigned short* targetStart, unsigned short* targetEnd, int flags)
{
    if (sourceStart == nullptr || sourceEnd == nullptr) {
        return TVO_CONVERSION_OK;
    }
    const bool lenient = flags == TVO_LENIENT_CONVERSION;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(sourceStart);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    unsigned short* t = targetStart;
    while (s < end) {
        int extra = TrailingBytes(*s);
        // Must come before IsLegalUtf8, which reads extra + 1 bytes. With lead E4 and two bytes
        // left, 2 >= 2 reports a cut character.
        if (extra >= end - s) {
            return TVO_SOURCE_EXHAUSTED;
        }
        if (!IsLegalUtf8(s, extra + 1)) {
            return TVO_SOURCE_ILLEGAL;
        }
        static const unsigned char kLeadMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
        // The index stays within the four masks because IsLegalUtf8 refused anything longer than
        // four bytes.
        unsigned long cp = s[0] & kLeadMask[extra];
        for (int i = 1; i <= extra; ++i) {
            cp = (cp << 6) | (s[i] & 0x3F);
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            if (!lenient) {
                return TVO_SOURCE_ILLEGAL;
            }
            cp = 0xFFFD;
        }
        if (cp > 0xFFFF) {
            if (Room(t, targetEnd, sizeof(unsigned short)) < 2) {
                return TVO_TARGET_EXHAUSTED;
            }
            // 0x1F600 leaves 0xF600, which splits into D83D and DE00. Room for both was checked,
            // so a pair is never half written.
            cp -= 0x10000;
            t[0] = static_cast<unsigned short>(0xD800 + (cp >> 10));
            t[1] = static_cast<unsigned short>(0xDC00 + (cp & 0x3FF));
            t += 2;
        } else {
            if (Room(t, targetEnd, sizeof(unsigned short)) < 1) {
                return TVO_TARGET_EXHAUSTED;
            }
            *t++ = static_cast<unsigned short>(cp);
        }
        s += extra + 1;
    }
    return TVO_CONVERSION_OK;
}

// Checks the first character only; bytes after it are ignored.
bool isLegalUTF8Sequence(const char* source, const char* sourceEnd)
{
    if (source == nullptr || sourceEnd == nullptr || sourceEnd <= source) {
        return false;
    }
    const unsigned char* s = reinterpret_cast<const unsigned char*>(source);
    int length = TrailingBytes(s[0]) + 1;
    if (sourceEnd - source < length) {
        return false;
    }
    return IsLegalUtf8(s, length);
}

int TVO_Stricmp(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) {
        // A missing text sorts before any text.
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    // Bytes are read as unsigned because tolower is undefined for negative values other than EOF.
    // When one text ends first, its terminator compares lowest: "AB" against "abc" gives -1.
    while (*p != 0 && *q != 0 && std::tolower(*p) == std::tolower(*q)) {
        ++p;
        ++q;
    }
    int x = std::tolower(*p);
    int y = std::tolower(*q);
    return x == y ? 0 : (x < y ? -1 : 1);
}

int TVO_Sprintf_s(char* buffer, unsigned int size, const char* format, ...)
{
    if (format == nullptr || (buffer == nullptr && size != 0)) {
        return -1;
    }
    va_list args;
    va_start(args, format);
    // A null buffer with size 0 is allowed and only measures the text. With a nonzero size,
    // vsnprintf also terminates text it cuts.
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

} // extern "C"
