#ifndef WAYFIX_BASE64ALPHABET_H
#define WAYFIX_BASE64ALPHABET_H

// The alphabet both base64 codecs share. Their length and padding rules
// differ, so only the character tables are common.
namespace tarvo {
namespace base64_alphabet {

inline const char* Characters()
{
    return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// 6-bit value of every byte: '=' and every byte outside the alphabet count
// as 0, and indexing by unsigned char keeps any byte inside the table.
inline const unsigned char* Values()
{
    struct Table {
        unsigned char value[256] = {};
        Table()
        {
            const char* chars = Characters();
            for (int i = 0; i < 64; ++i) {
                value[static_cast<unsigned char>(chars[i])] = static_cast<unsigned char>(i);
            }
        }
    };
    static const Table table;
    return table.value;
}

} // namespace base64_alphabet
} // namespace tarvo

#endif
