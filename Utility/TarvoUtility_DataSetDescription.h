#ifndef TARVOUTILITY_DATASETDESCRIPTION_H
#define TARVOUTILITY_DATASETDESCRIPTION_H

#include <cstdint>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_LonLatRect.h"

namespace tarvo {

// One level range of a tiled data set with its tile size.
struct SheetItem {
    uint16_t m_minLevel = 0;
    uint16_t m_maxLevel = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// Identity, extent, sheets and attribute names of a tiled geographic data
// set, stored as an XML document with the root "DataSetDescprion".
class DataSetDescription {
public:
    TarvoGUID m_guid;
    std::string m_dataForm;
    std::string m_dataType;
    int32_t m_dataTypeVersion = 0;
    int32_t m_dataVersion = 0;
    LonLatRect m_extent;  // radians
    double m_minAltitude = 0;
    double m_maxAltitude = 0;
    uint16_t m_minLevel = 0;
    uint16_t m_maxLevel = 0;
    std::vector<SheetItem> m_sheets;
    std::vector<std::string> m_attributeNames;

    // Saves the document to path; the result is the save's.
    static bool WriteDataSetDescription(DataSetDescription& description, const wchar_t* path);
    // The printed document in a new[] buffer of size bytes, no terminator.
    static unsigned char* WriteDataSetDescription(DataSetDescription& description, unsigned int& size);

    // Reading appends sheets and attribute names to what the description
    // holds; absent values keep the members' values. False for a file that
    // cannot be loaded, a document without the root "DataSetDescprion", one
    // that lacks any of the four sections (the others are still read), or one
    // nested deeper than kMaxXmlDepth (TarvoUtility_XmlDepth.h; nothing read).
    static bool ReadDataSetDescription(DataSetDescription& description, const char* path);
    static bool ReadDataSetDescription(DataSetDescription& description, unsigned char* bytes, unsigned int size);
};

} // namespace tarvo

#endif
