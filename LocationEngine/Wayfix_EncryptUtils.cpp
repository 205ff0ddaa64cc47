/*
 * Wraps plain bytes in an encrypted text envelope and unwraps them again. encrypt runs
 * Base64Encode and then encrypt_aes, while decrypt runs decrypt_aes and then Base64Decode. The
 * text between the two stages is a temporary that the wrapper releases with std::free before
 * returning, so only the final buffer reaches the caller.
 */
#include "LocationEngine/Wayfix_EncryptUtils.h"

#include <cstdlib>
#include <cstring>

#include "LocationEngine/Wayfix_AES.h"
#include "LocationEngine/Wayfix_Base64Alphabet.h"
#include "Utility/TarvoUtility_Assert.h"

#define WAYFIX_ENCRYPTUTILS_PATH "LocationEngine/Wayfix_EncryptUtils"

namespace tarvo {

namespace {

const char* const kAlphabet = base64_alphabet::Characters();

} // namespace

int EncryptUtils::Base64Encode(const char* pInData, unsigned uLen, char** out, unsigned* outLength)
{
    TVO_ASSERT_AT(WAYFIX_ENCRYPTUTILS_PATH, pInData && uLen > 0);
    *out = nullptr;
    *outLength = 0;
    // Worked out in 64 bits because uLen + 2 could wrap in 32. Each started group of three bytes
    // takes four characters, so 4 bytes give 4 * (6 / 3) = 8. The limit below also keeps i += 3 in
    // the loop from wrapping.
    const unsigned long long length = 4ULL * ((static_cast<unsigned long long>(uLen) + 2) / 3);
    if (length >= 0xFFFFFFFFULL) {
        return 0;
    }
    char* text = static_cast<char*>(std::calloc(static_cast<size_t>(length) + 1, 1));
    if (text == nullptr) {
        return 0;
    }
    const unsigned char* in = reinterpret_cast<const unsigned char*>(pInData);
    char* o = text;
    for (unsigned i = 0; i < uLen; i += 3) {
        const unsigned g = uLen - i < 3 ? uLen - i : 3;
        unsigned v = static_cast<unsigned>(in[i]) << 16;
        if (g > 1) {
            v |= static_cast<unsigned>(in[i + 1]) << 8;
        }
        if (g > 2) {
            v |= in[i + 2];
        }
        // A group of g bytes fills g + 1 characters and the rest become '='. The single byte 0x4D
        // gives v = 0x4D0000, hence the indices 19 and 16 followed by "==".
        for (unsigned k = 0; k < 4; ++k) {
            *o++ = k <= g ? kAlphabet[(v >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    *out = text;
    *outLength = static_cast<unsigned>(length);
    return 1;
}

int EncryptUtils::Base64Decode(const char* pEncode, unsigned uEncLen, char** out, unsigned* outLength)
{
    TVO_ASSERT_AT(WAYFIX_ENCRYPTUTILS_PATH, pEncode && uEncLen > 0);
    *out = nullptr;
    *outLength = 0;
    const unsigned groups = uEncLen / 4;
    const unsigned length = groups * 3;
    // At least one byte is requested because calloc(0) may return null, which would be taken for a
    // lack of memory.
    char* bytes = static_cast<char*>(std::calloc(length > 0 ? length : 1, 1));
    if (bytes == nullptr) {
        return 0;
    }
    const unsigned char* value = base64_alphabet::Values();
    const unsigned char* in = reinterpret_cast<const unsigned char*>(pEncode);
    for (unsigned g = 0; g < groups; ++g) {
        const unsigned a = value[in[4 * g]];
        const unsigned b = value[in[4 * g + 1]];
        const unsigned c = value[in[4 * g + 2]];
        const unsigned d = value[in[4 * g + 3]];
        // Four 6-bit values make three bytes: 19, 22, 5, 46 give 19 * 4 + 1 = 77, 6 * 16 + 1 = 97
        // and 1 * 64 + 46 = 110.
        bytes[3 * g] = static_cast<char>(a * 4 + b / 16);
        bytes[3 * g + 1] = static_cast<char>((b % 16) * 16 + c / 4);
        bytes[3 * g + 2] = static_cast<char>((c % 4) * 64 + d);
    }
    *out = bytes;
    *outLength = length;
    return 1;
}

int EncryptUtils::encrypt(unsigned char* in, unsigned length, unsigned char** out, unsigned& outLength)
{
    outLength = 0;
    *out = nullptr;
    char* text = nullptr;
    unsigned textLength = 0;
    if (Base64Encode(reinterpret_cast<const char*>(in), length, &text, &textLength) == 0) {
        return 0;
    }
    const int result = encrypt_aes(reinterpret_cast<unsigned char*>(text), textLength, out, outLength);
    std::free(text);
    return result;
}

int EncryptUtils::decrypt(unsigned char* in, unsigned length, unsigned char** out, unsigned& outLength)
{
    outLength = 0;
    *out = nullptr;
    unsigned char* text = nullptr;
    unsigned textLength = 0;
    decrypt_aes(in, length, &text, textLength);
    int result = 0;
    // Base64Decode ends the process on empty input, so an empty text has to be stopped here and
    // reported as 0.
    if (text != nullptr && textLength > 0) {
        result = Base64Decode(reinterpret_cast<const char*>(text), textLength, reinterpret_cast<char**>(out),
                              &outLength);
    }
    std::free(text);
    return result;
}

} // namespace tarvo
