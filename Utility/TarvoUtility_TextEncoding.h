#ifndef TARVOUTILITY_TEXTENCODING_H
#define TARVOUTILITY_TEXTENCODING_H

// Conversions between GBK (code page 936) narrow text, UTF-8 narrow text and
// UTF-16 buffers of 16-bit units. The tables are constant data: nothing here
// allocates, keeps state or locks.

// Result codes of the UTF converters.
enum {
    TVO_CONVERSION_OK = 0,       // whole source converted
    TVO_SOURCE_EXHAUSTED = 1,    // source ends inside a character
    TVO_TARGET_EXHAUSTED = 2,    // no room for the next character
    TVO_SOURCE_ILLEGAL = 3       // illegal sequence
};

// Flags of the UTF converters.
enum {
    TVO_STRICT_CONVERSION = 0,
    TVO_LENIENT_CONVERSION = 1
};

extern "C" {

// GBK text to 16-bit units. The capacity counts units including the
// terminator, which is always written. Undecodable bytes become '?'.
bool TVO_MultiByteToWideChar(unsigned short* dst, const char* src, unsigned int capacity);
// Same GBK decoding as TVO_MultiByteToWideChar (the input is GBK, not UTF-8).
bool TVO_U8ToU16(unsigned short* dst, const char* src, unsigned int capacity);
// 16-bit units to GBK. The capacity counts bytes including the terminator;
// nothing is written beyond it. Unencodable units become '?'.
bool TVO_WideCharToMultiByte(char* dst, const unsigned short* src, unsigned int capacity);
unsigned int TVO_Wcslen(const unsigned short* text);

// Convert exactly `length` source elements; no terminator is added. The
// destination must hold length + 1 units (UTF-8 to UTF-16) or 3 * length + 1
// bytes (UTF-16 to UTF-8). True only when everything converted.
bool TVO_UTF8ToWideChar(unsigned short* dst, const char* src, unsigned int length);
bool TVO_WideCharToUTF8(char* dst, const unsigned short* src, unsigned int length);

int ConvertUTF16toUTF8(const unsigned short* sourceStart, const unsigned short* sourceEnd,
                       char* targetStart, char* targetEnd, int flags);
int ConvertUTF8toUTF16(const char* sourceStart, const char* sourceEnd,
                       unsigned short* targetStart, unsigned short* targetEnd, int flags);
bool isLegalUTF8Sequence(const char* source, const char* sourceEnd);

// One GBK character: bytes consumed or written (1 or 2), -1 illegal or not
// encodable, -2 too few bytes available or too little room.
int euc_cn_mbtowc(unsigned short* dst, const char* src, int available);
int euc_cn_wctomb(char* dst, int unit, int room);
// Ordinal of the character in the GBK repertoire; 0 when it is not there.
int lt_charset_gbk_get_index(unsigned short unit);

int TVO_Stricmp(const char* a, const char* b);
// Returns the full formatted length, so a result >= size means the text was cut.
int TVO_Sprintf_s(char* buffer, unsigned int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

} // extern "C"

// Also reachable as tarvo:: for code inside the namespace.
namespace tarvo {
using ::ConvertUTF16toUTF8;
using ::ConvertUTF8toUTF16;
using ::euc_cn_mbtowc;
using ::euc_cn_wctomb;
using ::isLegalUTF8Sequence;
using ::lt_charset_gbk_get_index;
using ::TVO_MultiByteToWideChar;
using ::TVO_Sprintf_s;
using ::TVO_Stricmp;
using ::TVO_U8ToU16;
using ::TVO_UTF8ToWideChar;
using ::TVO_Wcslen;
using ::TVO_WideCharToMultiByte;
using ::TVO_WideCharToUTF8;
} // namespace tarvo

#endif
