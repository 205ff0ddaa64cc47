#ifndef WAYFIX_UTILITYEXPORTS_H
#define WAYFIX_UTILITYEXPORTS_H

// Utility calls that need no engine. Every returned buffer belongs to the
// caller, who releases it with wayfix_framework_free_buffer.

#define WAYFIX_UTILITY_EXPORT __attribute__((visibility("default")))

extern "C" {

// A new NUL-terminated text: text encoded by method ("des", "b64", "jnp";
// any other name returns text unchanged). The int argument is not used.
WAYFIX_UTILITY_EXPORT char* wayfix_framework_encode_string(const char* text, int unused, const char* method);

// A new NUL-terminated text: text decoded by method ("jnp" returns text; an
// unknown name returns the empty text). The int argument is not used.
WAYFIX_UTILITY_EXPORT char* wayfix_framework_decode_string(const char* text, int unused, const char* method);

// Bytes of the resource at address (plain path, "file://", "assets://",
// "http://", "ads://"): 0 with *data (no terminator) and *length set; 2 when
// nothing could be read; 3 for an unusable address or a null output, with
// the outputs untouched.
WAYFIX_UTILITY_EXPORT int wayfix_framework_load_data_from_local(const char* address, char** data, int* length);

} // extern "C"

#endif
