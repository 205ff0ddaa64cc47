/*
 * Converts between bytes and Base64 text using the character and value tables of base64_alphabet.
 * Both directions size a zero-filled buffer first and then work in groups of three bytes or four
 * characters. Ownership passes to the caller: the encoded text is released with free, the decoded
 * buffer with delete[].
 */
#include "LocationEngine/Wayfix_Base64.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "LocationEngine/Wayfix_Base64Alphabet.h"

namespace tarvo {

namespace {

const char* const kAlphabet = base64_alphabet::Characters();

} // namespace

char* base64_encode(char* data, int length, int& outLength)
{
    outLength = 0;
    if (length < 0 || (data == nullptr && length > 0)) {
        return nullptr;
    }
    // Computed in long long so that the rounding up cannot overflow before the check against
    // INT_MAX. Four bytes need two groups, 8 characters plus the closing zero, so 9.
    const long long size = 4LL * ((static_cast<long long>(length) + 2) / 3) + 1;
    if (size > INT_MAX) {
        return nullptr;
    }
    char* text = static_cast<char*>(std::calloc(static_cast<size_t>(size), 1));
    if (text == nullptr) {
        return nullptr;
    }
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
    char* out = text;
    for (int i = 0; i < length; i += 3) {
        const int g = length - i < 3 ? length - i : 3;
        unsigned v = static_cast<unsigned>(in[i]) << 16;
        if (g > 1) {
            v |= static_cast<unsigned>(in[i + 1]) << 8;
        }
        if (g > 2) {
            v |= in[i + 2];
        }
        // g bytes fill g + 1 characters and the rest become '=': a single leftover byte gives two
        // characters and two pads.
        for (int k = 0; k < 4; ++k) {
            *out++ = k <= g ? kAlphabet[(v >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    *out = '\0';
    // The reported length includes the closing zero.
    outLength = static_cast<int>(size);
    return text;
}

char* base64_decode(char* text, int length, int& outLength)
{
    outLength = 0;
    if (length < 0 || (text == nullptr && length > 0)) {
        return nullptr;
    }
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    int pads = 0;
    // Only the last three characters are searched for pads; shorter text is searched whole.
    for (int i = length < 3 ? 0 : length - 3; i < length; ++i) {
        if (in[i] == '=') {
            ++pads;
        }
    }
    // Sized from the length and pad count alone; the decoded bytes and the
    // closing zero always fit (checked for every length mod 4 and pad count).
    const int size = (length / 4) * 3 + (pads <= 1 ? 4 : pads == 2 ? 3 : 2);
    char* buffer = new (std::nothrow) char[size];
    if (buffer == nullptr) {
        return nullptr;
    }
    std::memset(buffer, 0, static_cast<size_t>(size));

    const unsigned char* value = base64_alphabet::Values();
    // Pads are taken off the end, so the last group may have fewer than four characters.
    const int chars = length - pads;
    int o = 0;
    for (int i = 0; i < chars; i += 4) {
        const int j = chars - i < 4 ? chars - i : 4;
        unsigned v = 0;
        for (int k = 0; k < j; ++k) {
            v |= static_cast<unsigned>(value[in[i + k]]) << (18 - 6 * k);
        }
        const int bytes = j >= 3 ? 3 : j;
        for (int k = 0; k < bytes; ++k) {
            buffer[o++] = static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
        }
    }
    buffer[o] = '\0';
    // This is the buffer size, not the count of decoded bytes: four characters without pads give 3
    // bytes and a length of 7.
    outLength = size;
    return buffer;
}

} // namespace tarvo
