// sitepos-make-building: writes a building (beacon map, fingerprints, regions,
// triggers, check points, parameters) and, when the description has a walk, a
// recording of it and the same walk as JSON lines, from a JSON description.
// examples/sample.json is written into examples/ with it.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "building/BuildingDescription.h"

namespace {

const char kUsage[] =
    "usage: sitepos-make-building DESCRIPTION OUTDIR\n"
    "\n"
    "Writes the building of a JSON description into OUTDIR/<buildingId>/ and,\n"
    "when the description has a \"walk\", OUTDIR/recording.db and OUTDIR/walk.jsonl.\n"
    "Required members: buildingId, origin [longitude, latitude], floors (names)\n"
    "and beacons (floor, major, minor and \"at\" [east, north] in metres of the\n"
    "origin or \"lonLat\" [longitude, latitude]). The README lists the others.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<std::string> written;
    std::string error;
    if (!sitepos_building::WriteBuilding(argv[1], argv[2], written, error)) {
        // One problem a line, each with the program's name.
        size_t at = 0;
        while (at <= error.size()) {
            const size_t end = std::min(error.find('\n', at), error.size());
            std::fprintf(stderr, "sitepos-make-building: %s\n", error.substr(at, end - at).c_str());
            at = end + 1;
        }
        return 1;
    }
    for (const std::string& name : written) {
        std::printf("%s/%s\n", argv[2], name.c_str());
    }
    return 0;
}
