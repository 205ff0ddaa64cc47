#ifndef WAYFIX_CIPHERSETTINGS_H
#define WAYFIX_CIPHERSETTINGS_H

// Keys and IVs are deployment settings (cmake/Settings.cmake); each arrives as
// a hexadecimal string literal so that any byte value can be configured.
#if !defined(SITEPOS_AES_256_KEY_HEX) || !defined(SITEPOS_AES_256_IV_HEX) || \
    !defined(SITEPOS_DES_KEY_HEX) || !defined(SITEPOS_DES_IV_HEX)
#error "cipher settings missing: build through cmake/Settings.cmake"
#endif

namespace tarvo {
namespace settings {

constexpr unsigned char HexDigit(char c)
{
    return static_cast<unsigned char>(c >= '0' && c <= '9'   ? c - '0'
                                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                             : 0);
}

// Byte i of a hexadecimal text.
constexpr unsigned char HexByte(const char* hex, int i)
{
    return static_cast<unsigned char>(HexDigit(hex[2 * i]) << 4 | HexDigit(hex[2 * i + 1]));
}

} // namespace settings
} // namespace tarvo

#define WAYFIX_HEX_BYTES4(h, i) \
    ::tarvo::settings::HexByte(h, (i)), ::tarvo::settings::HexByte(h, (i) + 1), \
        ::tarvo::settings::HexByte(h, (i) + 2), ::tarvo::settings::HexByte(h, (i) + 3)
#define WAYFIX_HEX_BYTES8(h) WAYFIX_HEX_BYTES4(h, 0), WAYFIX_HEX_BYTES4(h, 4)
#define WAYFIX_HEX_BYTES16(h) WAYFIX_HEX_BYTES8(h), WAYFIX_HEX_BYTES4(h, 8), WAYFIX_HEX_BYTES4(h, 12)
#define WAYFIX_HEX_BYTES32(h)                                                      \
    WAYFIX_HEX_BYTES16(h), WAYFIX_HEX_BYTES4(h, 16), WAYFIX_HEX_BYTES4(h, 20),    \
        WAYFIX_HEX_BYTES4(h, 24), WAYFIX_HEX_BYTES4(h, 28)

#endif
