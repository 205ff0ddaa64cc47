/*
 * Exports text encoding, text decoding and resource loading as C functions that pass arguments and
 * results unchanged to the LocationUtility singleton, fetched through Instance() on each call, so
 * these wrappers keep no state.
 */
#include "bridge/wayfix_framework.h"

#include "LocationEngine/Wayfix_LocationUtility.h"

using tarvo::LocationUtility;
using tarvo::Singleton;

extern "C" {

char* wayfix_framework_encode_string(const char* text, int unused, const char* method)
{
    return Singleton<LocationUtility>::Instance()->EncodeString(text, unused, method);
}

char* wayfix_framework_decode_string(const char* text, int unused, const char* method)
{
    return Singleton<LocationUtility>::Instance()->DecodeString(text, unused, method);
}

int wayfix_framework_load_data_from_local(const char* address, char** data, int* length)
{
    return Singleton<LocationUtility>::Instance()->LoadDataFromLocal(address, data, length);
}

} // extern "C"
