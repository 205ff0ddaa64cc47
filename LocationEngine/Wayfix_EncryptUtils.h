#ifndef WAYFIX_ENCRYPTUTILS_H
#define WAYFIX_ENCRYPTUTILS_H

namespace tarvo {

// Envelope of encrypted building data files: AES-256-CBC (library key and IV)
// of the base64 text of the plain bytes, zero-padded to whole blocks.
class EncryptUtils {
public:
    // *out: calloc'd NUL-terminated text; *outLength: its length without the
    // terminator. Input must be non-empty (checked, ends the process).
    // 0 with *out null when the text would be too long or there is no memory.
    static int Base64Encode(const char* pInData, unsigned uLen, char** out, unsigned* outLength);
    // *outLength := (uEncLen / 4) * 3, counting the zero bytes a padded last
    // group yields; a trailing partial group is ignored. Input must be
    // non-empty (checked, ends the process). 0 with *out null when no memory.
    static int Base64Decode(const char* pEncode, unsigned uEncLen, char** out, unsigned* outLength);

    // Base64 then AES; *out from new[]. 1 on success.
    static int encrypt(unsigned char* in, unsigned length, unsigned char** out, unsigned& outLength);
    // AES then base64; *out from calloc, null with outLength 0 when the
    // decrypted text is empty. 1 when bytes were produced.
    static int decrypt(unsigned char* in, unsigned length, unsigned char** out, unsigned& outLength);
};

} // namespace tarvo

#endif
