#ifndef WAYFIX_STRINGENCODER_H
#define WAYFIX_STRINGENCODER_H

#include <string>

// Host-facing text codec chosen by method name (compared exactly):
//   "des" DES-CBC with a 4-byte format tag, then base64; "b64" plain base64;
//   "jnp" no change. Encoding with any other name copies the text; decoding
//   with one leaves the output as it was.
class StringEncoder {
public:
    static void Encode(std::string input, std::string& output, const std::string& method);
    static void Decode(const std::string& input, std::string& output, const std::string& method);

    // Deployment settings (never logged).
    static const std::string DES_KEY;
    static const unsigned char DESIV[8];
    // Format tag 0x8A051961, stored little-endian in front of the ciphertext.
    static const int HEADER;
};

// Replaces every occurrence of from by to, searching on after each
// replacement; an empty from replaces nothing. Returns where the search ended.
std::string::size_type str_replace(std::string& text, const std::string& from, const std::string& to);

#endif
