#include "LocationEngine/Wayfix_FingerprintXmlReader.h"

#include <ftw.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_StringHelper.h"
#include "Utility/TarvoUtility_TextEncoding.h"
#include "Utility/TarvoUtility_XmlChildren.h"
#include "Utility/TarvoUtility_XmlDepth.h"
#include "Utility/TarvoUtility_XmlParserHelper.h"

namespace tarvo {

namespace {

typedef BTRssXmlParseHelper Xml;

// Loads path and hands out its root element; null when it has none or is
// nested too deep to parse.
TiXmlElement* LoadRoot(TiXmlDocument& document, const std::string& path)
{
    if (!LoadXmlFileWithinDepth(document, path)) {
        return nullptr;
    }
    return document.RootElement();
}

} // namespace

// Parse returns a data set even when no file could be read, so with a non-null data pointer the
// result is true and a building is appended, possibly one without floors. The caller owns *data; a
// pointer already stored there is overwritten, not deleted.
bool BTRssDataXmlParser::Load(std::string dir, BTRssData** data, std::vector<MapBuilding>& buildings)
{
    if (data == nullptr) {
        return false;
    }
    *data = Parse(dir);
    return BTRssData::GenerateBeaconData(*data, buildings);
}

BTRssData* BTRssDataXmlParser::Parse(std::string dir)
{
    BTRssData* data = new BTRssData();
    // Must run before the beacon list: ParseBeaconObject discards a beacon whose floor is not in
    // m_floors yet. The readers' results are ignored, so a missing file only leaves its part
    // empty.
    FloorObjectListXmlParser::Parse(dir + "floorlist.xml", data);
    BeaconObjectListXmlParser::Parse(dir + "beaconlist.xml", data);
    for (FloorObject* floor : data->m_floors) {
        // The name becomes part of a path. A floor that fails the test stays in the data set with
        // its beacons, but gets no access points or ways.
        if (IsSafeFloorName(floor->m_name)) {
            FingerPrintXmlParser::Parse(dir + floor->m_name + "/", floor);
        }
    }
    return data;
}

bool BTRssDataXmlParser::IsSafeFloorName(const std::string& name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..", while "3" or
    // "B1" passes. Both slash forms count as separators on every platform.
    return !name.empty() && name.find("..") == std::string::npos && name.find_first_of("/\\") == std::string::npos;
}

bool FloorObjectListXmlParser::Parse(std::string path, BTRssData* data)
{
    TiXmlDocument document;
    TiXmlElement* root = LoadRoot(document, path);
    if (root == nullptr || data == nullptr) {
        return false;
    }
    // The order of the elements matters: the first floor gets index 0 and is the one that beacons
    // call floor 1. The "number" attribute plays no part in that match.
    ForEachChildElement(root, "floor", [data](TiXmlElement* e) {
        FloorObject* floor = new FloorObject();
        floor->m_name = Xml::LoadAttributeString(e, "name", "");
        floor->m_description = Xml::LoadAttributeString(e, "desc", "");
        floor->m_number = Xml::LoadAttributeInt32(e, "number", 0);
        floor->m_id = Xml::LoadAttributeString(e, "id", "");
        data->m_floors.push_back(floor);
    });
    return true;
}

bool BeaconObjectListXmlParser::Parse(std::string path, BTRssData* data)
{
    TiXmlDocument document;
    TiXmlElement* root = LoadRoot(document, path);
    if (root == nullptr || data == nullptr) {
        return false;
    }
    // The result for a single beacon is ignored, so the list still counts as read when some
    // beacons were discarded.
    ForEachChildElement(root, "node", [data](TiXmlElement* e) { ParseBeaconObject(e, data); });
    return true;
}

bool BeaconObjectListXmlParser::ParseBeaconObject(TiXmlElement* node, BTRssData* data)
{
    if (node == nullptr || data == nullptr) {
        return false;
    }
    BeaconObject* beacon = new BeaconObject();
    beacon->m_id = Xml::LoadAttributeString(node, "id", "");
    beacon->m_action = Xml::LoadAttributeString(node, "action", "");
    beacon->m_visible = Xml::LoadAttributeBool(node, "visible", true);
    beacon->m_latitude = Xml::LoadAttributeDouble(node, "lat", 0);
    beacon->m_longitude = Xml::LoadAttributeDouble(node, "lon", 0);
    // The remaining values come as k/v pairs in child tags. An unknown k is skipped, and a field
    // whose tag is absent keeps its default, such as 0 for the floor.
    ForEachChildElement(node, "tag", [beacon](TiXmlElement* tag) {
        const std::string k = Xml::LoadAttributeString(tag, "k", "");
        const std::string v = Xml::LoadAttributeString(tag, "v", "");
        if (k == "BEACON_TYPE") {
            beacon->m_beaconType = v;
        } else if (k == "MAC_BTLE") {
            beacon->m_key = v;
        } else if (k == "ID_BTLE") {
            beacon->m_identifier = v;
        } else if (k == "NAME_BTLE") {
            beacon->m_beaconName = v;
        } else if (k == "POW_BTLE") {
            beacon->m_power = StringHelper::ToInt32(v.c_str());
        } else if (k == "IBEACON_PREFIX") {
            beacon->m_prefix = v;
        } else if (k == "IBEACON_UUID") {
            beacon->m_uuid = v;
        } else if (k == "IBEACON_MAJOR") {
            beacon->m_major = v;
        } else if (k == "IBEACON_MINOR") {
            beacon->m_minor = v;
        } else if (k == "IBEACON_1MTXPOWER") {
            beacon->m_txPower1m = StringHelper::ToInt32(v.c_str());
        } else if (k == "FLOOR") {
            beacon->m_floor = StringHelper::ToInt32(v.c_str());
        }
    });
    LocationConfig* config = Singleton<LocationConfig>::Instance();
    // Replaces any key taken from MAC_BTLE. With uuid "AB81...", major "000A" and minor "0014" the
    // key is "AB81000A0014"; with both flags set it is "000000000014". Major and minor are joined
    // as written, without padding, so they need four characters each to give the 12-character key.
    // The flags are read for each beacon and must have their final values before parsing starts.
    beacon->m_key = (config->ZERO_BEACON_PREFIX ? std::string("0000") : beacon->m_uuid.substr(0, 4)) +
                    (config->ZERO_BEACON_MAJOR ? std::string("0000") : beacon->m_major) + beacon->m_minor;
    // Floor numbers count from 1; one past the floor list has no floor to join.
    if (beacon->m_floor > 0 && static_cast<size_t>(beacon->m_floor) <= data->m_floors.size()) {
        // Floor 1 is stored at index 0; m_floor itself keeps the number counted from 1. From here
        // on the floor owns the beacon.
        data->m_floors[beacon->m_floor - 1]->m_beacons.push_back(beacon);
        return true;
    }
    // No list has taken the beacon, so it must be freed here. A beacon without a FLOOR tag also
    // ends here, because its floor is still 0.
    delete beacon;
    return false;
}

bool BTAPListXmlParser::Parse(std::string path, FloorObject* floor)
{
    TiXmlDocument document;
    TiXmlElement* root = LoadRoot(document, path);
    if (root == nullptr || floor == nullptr) {
        return false;
    }
    ForEachChildElement(root, "ap", [floor](TiXmlElement* e) {
        RSSFingerPrintAP* ap = new RSSFingerPrintAP();
        ap->m_id = Xml::LoadAttributeString(e, "id", "");
        ap->m_ssid = Xml::LoadAttributeString(e, "ssid", "");
        // The default of 0 dBm is a very strong reading: GenerateBeaconData turns it into a score
        // of 100.
        ap->m_maxHoldPower = Xml::LoadAttributeDouble(e, "maxholdpwd", 0);
        floor->m_accessPoints.push_back(ap);
    });
    return true;
}

bool FingerPrintXmlParser::Parse(std::string floorDir, FloorObject* floor)
{
    BTAPListXmlParser::Parse(floorDir + "btaplist.xml", floor);
    // Ways are appended file by file in listing order, so a way's index in its floor depends on
    // the order in which the directory is listed. A file that fails to load is skipped.
    for (const std::string& name : BTRssFileDirectory::getFiles(floorDir, "btrss")) {
        ParseFingerPrint(floorDir + name, floor);
    }
    return true;
}

bool FingerPrintXmlParser::ParseFingerPrint(std::string path, FloorObject* floor)
{
    TiXmlDocument document;
    TiXmlElement* root = LoadRoot(document, path);
    if (root == nullptr || floor == nullptr) {
        return false;
    }
    ForEachChildElement(root, "way", [floor](TiXmlElement* e) {
        RSSFingerPrintWay* way = new RSSFingerPrintWay();
        // The floor owns the way before its points are read, so an empty way also stays in the
        // list and takes up an index.
        floor->m_ways.push_back(way);
        ParseFingerPrintWay(e, way);
    });
    return true;
}

bool FingerPrintXmlParser::ParseFingerPrintWay(TiXmlElement* way, RSSFingerPrintWay* out)
{
    if (way == nullptr || out == nullptr) {
        return false;
    }
    ForEachChildElement(way, "node", [out](TiXmlElement* e) {
        RSSFingerPrintPoint* point = new RSSFingerPrintPoint();
        point->m_longitude = Xml::LoadAttributeDouble(e, "lon", 0);
        point->m_latitude = Xml::LoadAttributeDouble(e, "lat", 0);
        point->m_magnetic = Xml::LoadAttributeDouble(e, "MAGC", 0);
        point->m_magneticFlag = Xml::LoadAttributeBool(e, "MACB", true);
        point->m_type = Xml::LoadAttributeString(e, "type", "");
        // Points are appended in element order, which has to be the walking order that
        // RSSFingerPrintWay promises.
        out->m_points.push_back(point);
        ParseFingerPrintPoint(e, point);
    });
    return true;
}

bool FingerPrintXmlParser::ParseFingerPrintPoint(TiXmlElement* node, RSSFingerPrintPoint* out)
{
    if (node == nullptr || out == nullptr) {
        return false;
    }
    ForEachChildElement(node, "ap", [out](TiXmlElement* e) {
        RSSFingerPrintAPRecord* record = new RSSFingerPrintAPRecord();
        // At this stage the id is the beacon's identifier, the value given by ID_BTLE in the
        // beacon list. GenerateBeaconData later replaces it by the beacon's key, so code that
        // compares ids must know which stage the data set is in.
        record->m_id = Xml::LoadAttributeString(e, "id", "");
        record->m_ssid = Xml::LoadAttributeString(e, "ssid", "");
        record->m_avgRssi = Xml::LoadAttributeDouble(e, "avgPow", 0);
        out->m_records.push_back(record);
    });
    return true;
}

// The same conversions as the general XML helpers.
std::string BTRssXmlParseHelper::LoadAttributeString(TiXmlElement* element, const char* name, std::string def)
{
    return XmlParserHelper::LoadAttributeString(element, name, def);
}

int BTRssXmlParseHelper::LoadAttributeInt32(TiXmlElement* element, const char* name, int def)
{
    return XmlParserHelper::LoadAttributeInt32(element, name, def);
}

double BTRssXmlParseHelper::LoadAttributeDouble(TiXmlElement* element, const char* name, double def)
{
    return XmlParserHelper::LoadAttributeDouble(element, name, def);
}

bool BTRssXmlParseHelper::LoadAttributeBool(TiXmlElement* element, const char* name, bool def)
{
    return XmlParserHelper::LoadAttributeBool(element, name, def);
}

std::string BTRssXmlParseHelper::LoadTextString(TiXmlElement* element, std::string def)
{
    return XmlParserHelper::LoadTextString(element, def);
}

// The number comes from the element's text, not from an attribute.
int BTRssXmlParseHelper::LoadInt32String(TiXmlElement* element, int def)
{
    return XmlParserHelper::LoadTextInt32(element, def);
}

// Writes the same k/v tag form that ParseBeaconObject reads.
bool BTRssXmlParseHelper::WriteKeyValueToNode(TiXmlElement* element, const char* k, const char* v)
{
    if (element == nullptr || k == nullptr || v == nullptr) {
        return false;
    }
    TiXmlElement* tag = new TiXmlElement("tag");
    tag->SetAttribute("k", k);
    tag->SetAttribute("v", v);
    // LinkEndChild hands the new tag over to element, which deletes it later; it must not be
    // deleted here.
    element->LinkEndChild(tag);
    return true;
}

std::vector<std::string> BTRssFileDirectory::getFiles(std::string dir, std::string prefix)
{
    std::vector<std::string> names;
    if (dir.empty()) {
        return names;
    }
    TVO_FIND_DATA entry;
    void* handle = TVO_FindFirstFile(dir.c_str(), &entry);
    if (handle == nullptr) {
        return names;
    }
    // The first call has already filled entry, so it is tested before the next one is fetched. An
    // empty prefix matches each name except the two dot entries; "btrss" matches "btrss1.xml" but
    // not "Btrss1.xml".
    do {
        const char* name = entry.cFileName;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
            std::strncmp(name, prefix.c_str(), prefix.size()) == 0) {
            // The string copies the name, which is needed because the next call reuses entry.
            names.push_back(name);
        }
    } while (TVO_FindNextFile(handle, &entry) != 0);
    TVO_FindClose(handle);
    return names;
}

bool BTRssFileDirectory::WriteFile(const char* path, const char* text, int length)
{
    if (path == nullptr || path[0] == '\0' || text == nullptr || length <= 0) {
        return false;
    }
    FILE* file = TVO_CreateFile(path, TVO_FILE_WRITE_READ);
    if (file == nullptr) {
        return false;
    }
    // The text goes out unchanged: no charset conversion is provided.
    int written = TVO_WriteFile(file, text, static_cast<uint64_t>(length), nullptr, nullptr);
    // The file is closed before the result is judged, so it is released after a failed write too.
    // Buffered bytes may reach the disk only on closing, which is why a failed close counts as a
    // failed write.
    int closed = TVO_CloseFile(&file);
    return written != 0 && closed == 0;
}

bool BTRssFileDirectory::WriteFileUnicode(const char* path, const char* text)
{
    if (path == nullptr || text == nullptr) {
        return false;
    }
    // The file gets the text's own UTF-8 bytes. Text that is not UTF-8 is
    // refused before the file is touched rather than written in some other
    // encoding.
    const size_t length = std::strlen(text);
    std::vector<unsigned short> units(length + 1);
    if (ConvertUTF8toUTF16(text, text + length, units.data(), units.data() + units.size(), TVO_STRICT_CONVERSION) !=
        TVO_CONVERSION_OK) {
        return false;
    }
    FILE* file = TVO_CreateFile(path, TVO_FILE_WRITE);
    if (file == nullptr) {
        return false;
    }
    const bool written = length == 0 || TVO_WriteFile(file, text, length, nullptr, nullptr) != 0;
    // Buffered bytes reach the file only at the close, so a failed close lost some.
    const int closed = TVO_CloseFile(&file);
    return written && closed == 0;
}

bool BTRssFileDirectory::CreateDirectoryReverse(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    // Works on a copy because path is const: "a\b" becomes "a/b".
    std::string local(path);
    for (char& c : local) {
        if (c == '\\') {
            c = '/';
        }
    }
    // Parent directories must exist already. A directory that is already there also gives false,
    // so that result alone does not mean the path is unusable.
    return ::mkdir(local.c_str(), 0777) == 0;
}

// A nonzero result stops an nftw walk, so the first entry that cannot be removed ends it. Since a
// directory can be removed only when empty, the walk has to visit contents first, with FTW_DEPTH.
int BTRssFileDirectory::unlink_cb_btrss(const char* path, const struct stat*, int, struct FTW*)
{
    int result = std::remove(path);
    if (result != 0) {
        std::perror(path);
    }
    return result;
}

std::string BTRssStringHelper::StringFromDouble(double value)
{
    // Large enough for any double: the longest finite value needs a sign, 309 digits, the point, 8
    // decimals and the terminator, 320 characters in all. 116.5 becomes "116.50000000".
    char text[512];
    std::snprintf(text, sizeof(text), "%.8f", value);
    return text;
}

std::string BTRssStringHelper::StringFromInt32(int value)
{
    return StringHelper::FromInt32(value);
}

std::string BTRssStringHelper::StringFromBool(bool value)
{
    return StringHelper::FromBool(value);
}

std::wstring BTRssStringHelper::StringToWString(std::string)
{
    return std::wstring();
}

// The result is null for each input, so a caller must test it before using it as a string.
char* BTRssStringHelper::KS_ANSI_to_UTF8(const char*)
{
    return nullptr;
}

} // namespace tarvo
