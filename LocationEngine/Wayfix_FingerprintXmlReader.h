#ifndef WAYFIX_FINGERPRINTXMLREADER_H
#define WAYFIX_FINGERPRINTXMLREADER_H

// The XML form of the fingerprint data set: under a base directory D (ending
// with its separator) "floorlist.xml", "beaconlist.xml" and, per floor, the
// directory D + floor name + "/" with "btaplist.xml" and the fingerprint
// files whose names begin with "btrss". Per-file readers return true when the
// file loaded and has a root element; a file nested deeper than kMaxXmlDepth
// elements (TarvoUtility_XmlDepth.h) is not parsed and reads as not loaded.

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_FingerprintDataSet.h"
#include "LocationEngine/Wayfix_MapModel.h"

class TiXmlElement;
struct stat;
struct FTW;

namespace tarvo {

class BTRssDataXmlParser {
public:
    // *data receives Parse(dir); the result is GenerateBeaconData's.
    static bool Load(std::string dir, BTRssData** data, std::vector<MapBuilding>& buildings);
    // A new data set: the floor list, the beacon list, then each floor's
    // directory. A floor whose name could leave dir (empty, "..", a
    // separator) keeps no fingerprints.
    static BTRssData* Parse(std::string dir);
    // True for a floor name that names a directory directly inside the base.
    static bool IsSafeFloorName(const std::string& name);
};

class FloorObjectListXmlParser {
public:
    static bool Parse(std::string path, BTRssData* data);
};

class BeaconObjectListXmlParser {
public:
    static bool Parse(std::string path, BTRssData* data);
    // True when the beacon's floor number names a floor of data and the
    // beacon joined it; otherwise it is discarded.
    static bool ParseBeaconObject(TiXmlElement* node, BTRssData* data);
};

class BTAPListXmlParser {
public:
    static bool Parse(std::string path, FloorObject* floor);
};

class FingerPrintXmlParser {
public:
    // The access-point list and every "btrss" file of floorDir; true.
    static bool Parse(std::string floorDir, FloorObject* floor);
    static bool ParseFingerPrint(std::string path, FloorObject* floor);
    static bool ParseFingerPrintWay(TiXmlElement* way, RSSFingerPrintWay* out);
    static bool ParseFingerPrintPoint(TiXmlElement* node, RSSFingerPrintPoint* out);
};

// The second set of readers reads the same XML the same way.
class FloorObjectListBinaryParser : public FloorObjectListXmlParser {};
class BeaconObjectListBinaryParser : public BeaconObjectListXmlParser {};
class BTAPListBinaryParser : public BTAPListXmlParser {};
class FingerPrintBinaryParser : public FingerPrintXmlParser {};

// Attribute and text access with defaults; a null element gives the default.
class BTRssXmlParseHelper {
public:
    static std::string LoadAttributeString(TiXmlElement* element, const char* name, std::string def);
    static int LoadAttributeInt32(TiXmlElement* element, const char* name, int def);
    static double LoadAttributeDouble(TiXmlElement* element, const char* name, double def);
    // True only for values beginning with "True" or "true".
    static bool LoadAttributeBool(TiXmlElement* element, const char* name, bool def);
    static std::string LoadTextString(TiXmlElement* element, std::string def);
    static int LoadInt32String(TiXmlElement* element, int def);
    // Appends <tag k=".." v=".."/>; false for a null element.
    static bool WriteKeyValueToNode(TiXmlElement* element, const char* k, const char* v);
};

class BTRssFileDirectory {
public:
    // Names in dir beginning with prefix (case-sensitive), without "." and
    // "..", in listing order.
    static std::vector<std::string> getFiles(std::string dir, std::string prefix);
    // Writes length bytes of text; false for a missing path or text, a
    // length not above 0, or a file that cannot be written.
    static bool WriteFile(const char* path, const char* text, int length);
    // Writes the text, which must be UTF-8, as UTF-8 (its bytes unchanged, no
    // byte-order mark); false for a missing path or text, a text that is not
    // UTF-8 (the file is then not touched), or when not every byte reached
    // the file. An empty text leaves an empty file.
    static bool WriteFileUnicode(const char* path, const char* text);
    // Backslashes become slashes; creates that one directory.
    static bool CreateDirectoryReverse(const char* path);
    // File-tree-walk callback that removes path.
    static int unlink_cb_btrss(const char* path, const struct stat* info, int flag, struct FTW* walk);
};

class BTRssStringHelper {
public:
    static std::string StringFromDouble(double value);
    static std::string StringFromInt32(int value);
    static std::string StringFromBool(bool value);
    // No conversion is provided: both give nothing.
    static std::wstring StringToWString(std::string text);
    static char* KS_ANSI_to_UTF8(const char* text);
};

} // namespace tarvo

#endif
