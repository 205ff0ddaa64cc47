#ifndef WAYFIX_BASE64_H
#define WAYFIX_BASE64_H

namespace tarvo {

// Base64 with the standard alphabet and '=' padding.
//
// Encoding returns a malloc'd NUL-terminated text; outLength counts the
// terminator: 4 * ceil(length / 3) + 1.
//
// Decoding returns a zero-filled new[] buffer whose size (outLength) is at
// least 2 bytes more than the decoded data for canonical input; callers rely
// on the trailing zeros. Characters outside the alphabet count as 0.
//
// Both return null with outLength 0 when there is no input to take (null
// data, negative length), the result would not fit an int, or no memory.
char* base64_encode(char* data, int length, int& outLength);
char* base64_decode(char* text, int length, int& outLength);

} // namespace tarvo

#endif
