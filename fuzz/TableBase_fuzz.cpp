// Packed attribute records on arbitrary bytes, packed again and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Utility/TarvoUtility_TableBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that any read past the end is caught.
    std::vector<char> bytes(data, data + size);
    tarvo::AttributeRecordMap map;
    tarvo::AttributeRecordMap::ParserStringToAttrtubeMap(bytes.data(), static_cast<unsigned int>(bytes.size()), &map);

    char* packed = nullptr;
    unsigned int length = tarvo::AttributeRecordMap::AttrtubeMapParserToString(&packed, map);
    tarvo::AttributeRecordMap back;
    tarvo::AttributeRecordMap::ParserStringToAttrtubeMap(packed, length, &back);
    if (back.GetFieldCount() != map.GetFieldCount()) {
        std::abort();
    }
    delete[] packed;
    return 0;
}
