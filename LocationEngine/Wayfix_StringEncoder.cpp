/*
 * Converts text to a transport form and back, with the form picked by method name. For "des",
 * encoding encrypts, puts the format tag in front and base64-encodes the whole; decoding runs the
 * same steps backwards and cuts the result at its first zero byte. Both directions load the same
 * key and IV through SetKey into a new cipher object for each call. Text from the base64 encoder
 * is released with free, buffers from the decoder and the cipher with delete[].
 */
#include "LocationEngine/Wayfix_StringEncoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "LocationEngine/Wayfix_Base64.h"
#include "LocationEngine/Wayfix_CipherSettings.h"
#include "LocationEngine/Wayfix_DES.h"

// sizeof on the hex literal counts its closing NUL, so eight bytes as 16 digits give 17.
static_assert(sizeof(SITEPOS_DES_KEY_HEX) == 2 * 8 + 1, "SITEPOS_DES_KEY must be 8 bytes");
static_assert(sizeof(SITEPOS_DES_IV_HEX) == 2 * 8 + 1, "SITEPOS_DES_IV must be 8 bytes");

namespace {

const unsigned char kDesKeyBytes[8] = {WAYFIX_HEX_BYTES8(SITEPOS_DES_KEY_HEX)};

// DES_KEY is a std::string built during static initialisation, so "des" must not be used from
// another file's static initialisers.
void SetKey(tarvo::DesCode& des)
{
    unsigned char key[8];
    unsigned char iv[8];
    std::memcpy(key, StringEncoder::DES_KEY.data(), 8);
    std::memcpy(iv, StringEncoder::DESIV, 8);
    des.setKeyWithIV(key, 8, iv, 8);
    std::memset(key, 0, sizeof(key));
}

// Bytes up to the first zero, never past length.
std::string UpToZero(const char* data, size_t length)
{
    if (data == nullptr) {
        return std::string();
    }
    // The four bytes a, b, 0, 0 give "ab"; without a zero all length bytes are kept. Text after an
    // embedded zero therefore does not survive a round trip.
    const void* zero = std::memchr(data, 0, length);
    return std::string(data, zero ? static_cast<const char*>(zero) - data : length);
}

} // namespace

const std::string StringEncoder::DES_KEY(reinterpret_cast<const char*>(kDesKeyBytes), 8);
const unsigned char StringEncoder::DESIV[8] = {WAYFIX_HEX_BYTES8(SITEPOS_DES_IV_HEX)};
const int StringEncoder::HEADER = -1979377311;

std::string::size_type str_replace(std::string& text, const std::string& from, const std::string& to)
{
    std::string::size_type pos = 0;
    if (from.empty()) {
        return pos;
    }
    // The loop ends only when find fails, so the result is npos for any non-empty from and 0 for
    // an empty one.
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Stepping over the inserted text keeps a replacement that contains from, such as "a" by
        // "aa", from matching itself forever.
        pos += to.size();
    }
    return pos;
}

void StringEncoder::Encode(std::string input, std::string& output, const std::string& method)
{
    if (method == "des") {
        tarvo::DesCode des;
        SetKey(des);
        unsigned cipherLength = 0;
        unsigned char* cipher = des.des_encrypt(reinterpret_cast<unsigned char*>(&input[0]),
                                                static_cast<unsigned>(input.size()), cipherLength);
        std::vector<char> buffer(4 + static_cast<size_t>(cipherLength));
        const unsigned header = static_cast<unsigned>(HEADER);
        // Shifting fixes the byte order whatever the host: the tag goes out as 61 19 05 8A.
        for (int i = 0; i < 4; ++i) {
            buffer[i] = static_cast<char>((header >> (8 * i)) & 0xFF);
        }
        if (cipherLength > 0) {
            std::memcpy(buffer.data() + 4, cipher, cipherLength);
        }
        delete[] cipher;
        int textLength = 0;
        char* text = tarvo::base64_encode(buffer.data(), static_cast<int>(buffer.size()), textLength);
        output = text != nullptr ? std::string(text) : std::string();
        std::free(text);
    } else if (method == "b64") {
        int textLength = 0;
        char* text = tarvo::base64_encode(&input[0], static_cast<int>(input.size()), textLength);
        output = text != nullptr ? std::string(text) : std::string();
        std::free(text);
    } else {
        output = input;
    }
}

void StringEncoder::Decode(const std::string& input, std::string& output, const std::string& method)
{
    if (method == "des") {
        std::string text = input;
        str_replace(text, "\n", "");
        int rawLength = 0;
        char* raw = tarvo::base64_decode(&text[0], static_cast<int>(text.size()), rawLength);
        if (raw == nullptr) {
            output.clear();
            return;
        }
        // The tag is skipped, not checked.
        const int skip = rawLength < 4 ? rawLength : 4;
        tarvo::DesCode des;
        SetKey(des);
        unsigned plainLength = 0;
        // Twelve raw bytes leave eight to decrypt; three raw bytes are all skipped and leave none,
        // so the length never goes negative.
        unsigned char* plain = des.des_decrypt(reinterpret_cast<unsigned char*>(raw) + skip,
                                               static_cast<unsigned>(rawLength - skip), plainLength);
        output = UpToZero(reinterpret_cast<const char*>(plain), plainLength);
        delete[] plain;
        delete[] raw;
    } else if (method == "b64") {
        std::string text = input;
        int rawLength = 0;
        char* raw = tarvo::base64_decode(&text[0], static_cast<int>(text.size()), rawLength);
        output = UpToZero(raw, static_cast<size_t>(rawLength));
        delete[] raw;
    } else if (method == "jnp") {
        output = input;
    }
}
