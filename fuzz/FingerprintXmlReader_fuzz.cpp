// Fingerprint XML readers on arbitrary bytes, given to each of them as its
// file in a private directory, then the map built from what was read. The
// nesting check is held to TinyXML's own parse of the same text: the parser
// must never go deeper than the check counted.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_FingerprintXmlReader.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_XmlDepth.h"
#include "support/ParsedXmlDepth.h"

namespace {

std::string Dir()
{
    static const std::string dir = [] {
        char name[] = "/tmp/sitepos_fpxml_fuzz_XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made != nullptr ? made : "/tmp") + "/";
    }();
    return dir;
}

void Put(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

void CheckDepthAgainstParser(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const unsigned int counted = tarvo::XmlNestingDepth(text.c_str(), tarvo::kMaxXmlDepth);
    if (counted > tarvo::kMaxXmlDepth) {
        return;
    }
    const unsigned int parsed = sitepos_test::ParsedXmlDepth(text);
    if (parsed > counted) {
        std::fprintf(stderr, "parsed %u levels, counted %u\n", parsed, counted);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tarvo::LocationConfig* config = tarvo::Singleton<tarvo::LocationConfig>::Instance();
    config->ZERO_BEACON_PREFIX = (size & 1) != 0;
    config->ZERO_BEACON_MAJOR = (size & 2) != 0;

    CheckDepthAgainstParser(data, size);

    const std::string dir = Dir();
    Put(dir + "floorlist.xml", data, size);
    Put(dir + "beaconlist.xml", data, size);
    // Floor names from the input are tried as sub-directories of dir.
    tarvo::BTRssData* set = nullptr;
    std::vector<tarvo::MapBuilding> buildings;
    tarvo::BTRssDataXmlParser::Load(dir, &set, buildings);

    tarvo::FloorObject floor;
    tarvo::BTAPListXmlParser::Parse(dir + "floorlist.xml", &floor);
    tarvo::FingerPrintXmlParser::ParseFingerPrint(dir + "floorlist.xml", &floor);
    delete set;
    return 0;
}
