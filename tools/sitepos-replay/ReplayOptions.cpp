/*
 * Turns the command line into an Options value and holds the texts and limits that go with it.
 * Parsing goes through the arguments once, checks each value as it is met, and tests what the
 * arguments need together only at the end; the first problem stops it with a message. The mode
 * list and the time-unit check are also available to other code, and the replay of recordings and
 * of scan files both use the latter.
 */
#include "ReplayOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace sitepos_replay {

namespace {

// The whole text must be a number: "2x" leaves end at the x and is refused. "1e400" is caught
// through errno, which strtod sets but does not clear, hence the reset before the call. "inf" and
// "nan" are read without an error, so they need the isfinite test. Zero is refused because
// recorded gaps are divided by the speed.
bool ParseFloat(const std::string& text, float& out)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0.0 || v > 1e9) {
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

// Only digits pass, so signs, spaces and decimal points are refused. Nine digits reach at most
// 999999999, which fits a 32-bit int, so atoi cannot overflow. "007" gives 7; "0" is refused,
// though out has been set to 0 by then.
bool ParseRecord(const std::string& text, int& out)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) {
        return false;
    }
    out = std::atoi(text.c_str());
    return out > 0;
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. The names are written out again in the usage text and in the message for an unknown
// mode; a new mode has to be added there too.
const std::vector<std::string>& Modes()
{
    static const std::vector<std::string> modes = {"ble_tri", "ble_fp", "ble_cp", "ble_cp_tri", "ble_cp_fusion"};
    return modes;
}

std::string TimeUnitWarning(long long time)
{
    // Milliseconds since 1970 are about 1.7e12 today; the same instant is
    // 1.7e9 in seconds and 1.7e15 or 1.7e18 in micro- or nanoseconds.
    if (time >= 100000000LL && time < 100000000000LL) {
        return "time " + std::to_string(time) + " looks like seconds; times are milliseconds";
    }
    if (time >= 100000000000000LL) {
        return "time " + std::to_string(time) + " looks like micro- or nanoseconds; times are milliseconds";
    }
    return std::string();
}

// Adjacent literals are joined into one constant, which the caller must not free. Defaults and
// limits are repeated as plain text: the speed of 1000, the mode and the record come from Options,
// and the 10 s is kMaxGapWaitMs, so a change there needs one here.
const char* UsageText()
{
    return "usage: sitepos-replay --building DIR (--recording FILE [--record ID] | --scans FILE)\n"
           "                      [--mode MODE] [--speed FACTOR] [--verbose]\n"
           "\n"
           "Runs the positioning engine on one building and feeds it a recorded walk;\n"
           "prints every published fix as one JSON line on standard output.\n"
           "\n"
           "  --building DIR    the building's directory, named after the building id\n"
           "                    (beacon map DIR/<id>.psf, btrssData.fpt, JSON files)\n"
           "  --recording FILE  a recording database (SQLite) replayed through the\n"
           "                    engine's replay simulator\n"
           "  --record ID       the record of the recording to replay (default 1)\n"
           "  --scans FILE      a JSON-lines file instead of a recording (- reads standard\n"
           "                    input), one sample a line, times in milliseconds:\n"
           "                    {\"time\":MS,\"beacons\":[{\"id\":\"AB8100010001\",\"rssi\":-70}]}\n"
           "                    {\"time\":MS,\"accelerometer\":[x,y,z]}\n"
           "                    {\"time\":MS,\"orientation\":[heading,pitch,roll]}\n"
           "  --mode MODE       ble_tri (default), ble_fp, ble_cp, ble_cp_tri or ble_cp_fusion\n"
           "  --speed FACTOR    recorded gaps are divided by it (default 1000 for --recording;\n"
           "                    --scans lines are paced by their times only when it is given)\n"
           "  --verbose         also the engine's own log lines on standard error\n"
           "  --help            this text\n"
           "\n"
           "Timing: these read the system clock, also during a replay: the engine's\n"
           "republication after 15 s without a new fix and its lost limit\n"
           "(LOCATION_TIMEOUT_INTERVAL), the beacon filter's reset in ble_tri\n"
           "(KALMAN_RESET_FREQ; the check-point modes time it by the scans' times) and\n"
           "the check-point timeouts (CHECKPOINT_TIMEOUT, 30 s in ble_cp_tri).\n"
           "--recording sets the engine clock, which steps and the ble_fp mode read, to\n"
           "each sample's time. So only --speed 1 reproduces the live road, and other\n"
           "speeds can give other fixes. --scans does not move the engine clock: steps\n"
           "and ble_fp then read the system clock too, and without --speed the lines go\n"
           "in as fast as they are read. A recorded gap whose wait at the chosen speed\n"
           "exceeds 10 s is reported; --recording ends there after waiting 10 s, --scans\n"
           "waits 10 s.\n"
           "\n"
           "Each line holds time (ms of the walk), longitude, latitude, floor, heading,\n"
           "eventType (1 step fix, 2 BLE fix, 3 fix after a filter reset or a host\n"
           "position; every ble_fp fix is 3), locationState (0 searching, 1 located,\n"
           "2 lost), triggerState (4 entered a geofence, 5 in none) with the geofence,\n"
           "and checkPoint; a value that is not a finite number is null.\n";
}

// When an option is repeated, the last one counts. On failure, options keeps what was read before
// the bad argument, so it should not be used then.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Returns at once, without asking for --building or an input, so the caller has to
            // look at help before using the other fields. A bad argument standing before --help is
            // still reported as an error.
            options.help = true;
            return true;
        }
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        // Each name here needs its own branch below: one without it would fall through to the last
        // branch and be read as a speed.
        const char* const valued[] = {"--building", "--recording", "--record", "--scans", "--mode", "--speed"};
        if (std::find(std::begin(valued), std::end(valued), arg) == std::end(valued)) {
            error = "unknown argument " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        // The next argument is taken as the value whatever it looks like, so "--mode --verbose" is
        // reported as an unknown mode.
        const std::string value = argv[++i];
        if (arg == "--building") {
            options.building = value;
        } else if (arg == "--recording") {
            options.recording = value;
        } else if (arg == "--scans") {
            options.scans = value;
        } else if (arg == "--record") {
            if (!ParseRecord(value, options.record)) {
                error = "--record needs a positive whole number, not " + value;
                return false;
            }
        } else if (arg == "--mode") {
            if (std::find(Modes().begin(), Modes().end(), value) == Modes().end()) {
                error = "unknown mode " + value + " (ble_tri, ble_fp, ble_cp, ble_cp_tri or ble_cp_fusion)";
                return false;
            }
            options.mode = value;
        } else if (!ParseFloat(value, options.speed)) {
            error = "--speed needs a positive number up to 1e9, not " + value;
            return false;
        } else {
            // Tells a given speed from the default of 1000; scan lines are paced only in the first
            // case, even when 1000 itself was given.
            options.speedGiven = true;
        }
    }
    // An empty value, as in --building "", counts as missing too.
    if (options.building.empty()) {
        error = "--building is missing";
        return false;
    }
    // The two are equal when both are empty or both are given, so this one test refuses no input
    // as well as two.
    if (options.recording.empty() == options.scans.empty()) {
        error = "give either --recording or --scans";
        return false;
    }
    return true;
}

} // namespace sitepos_replay
