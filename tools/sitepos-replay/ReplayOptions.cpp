#include "ReplayOptions.h"

#include <algorithm>
#include <iterator>

namespace sitepos_replay {

const std::vector<std::string>& Modes()
{
    static const std::vector<std::string> modes = {"ble_tri", "ble_fp", "ble_cp", "ble_cp_tri", "ble_cp_fusion"};
    return modes;
}

const char* UsageText()
{
    return "usage: sitepos-replay --building DIR --scans FILE\n"
           "                      [--mode MODE]\n"
           "\n"
           "Runs the positioning engine on one building and feeds it a walk;\n"
           "prints every published fix as one JSON line on standard output.\n"
           "\n"
           "  --building DIR    the building's directory, named after the building id\n"
           "                    (beacon map DIR/<id>.psf, btrssData.fpt, JSON files)\n"
           "  --scans FILE      a JSON-lines file of the walk, one sample a line:\n"
           "                    {\"time\":MS,\"beacons\":[{\"id\":\"AB8100010001\",\"rssi\":-70}]}\n"
           "                    {\"time\":MS,\"accelerometer\":[x,y,z]}\n"
           "                    {\"time\":MS,\"orientation\":[heading,pitch,roll]}\n"
           "  --mode MODE       ble_tri (default), ble_fp, ble_cp, ble_cp_tri or ble_cp_fusion\n"
           "  --help            this text\n"
           "\n"
           "Each line holds time (ms of the walk), longitude, latitude, floor, heading,\n"
           "accuracy, locationState (0 searching, 1 located, 2 lost), triggerState\n"
           "(4 entered a geofence, 5 in none) with the geofence, and checkPoint.\n";
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        }
        const char* const valued[] = {"--building", "--scans", "--mode"};
        if (std::find(std::begin(valued), std::end(valued), arg) == std::end(valued)) {
            error = "unknown argument " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--building") {
            options.building = value;
        } else if (arg == "--scans") {
            options.scans = value;
        } else {
            if (std::find(Modes().begin(), Modes().end(), value) == Modes().end()) {
                error = "unknown mode " + value + " (ble_tri, ble_fp, ble_cp, ble_cp_tri or ble_cp_fusion)";
                return false;
            }
            options.mode = value;
        }
    }
    if (options.building.empty()) {
        error = "--building is missing";
        return false;
    }
    if (options.scans.empty()) {
        error = "--scans is missing";
        return false;
    }
    return true;
}

} // namespace sitepos_replay
