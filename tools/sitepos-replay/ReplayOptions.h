#ifndef SITEPOS_REPLAY_OPTIONS_H
#define SITEPOS_REPLAY_OPTIONS_H

#include <string>
#include <vector>

namespace sitepos_replay {

struct Options {
    std::string building;   // the building's directory; its name is the building id
    std::string recording;  // recording database to replay, or
    std::string scans;      // JSON-lines file of scans and motion samples
    int record = 1;
    std::string mode = "ble_tri";
    float speed = 1000.0f;
    bool speedGiven = false;  // --scans lines are paced only when --speed is given
    bool verbose = false;     // the engine's own log lines go to standard error
    bool help = false;
};

// The longest the program waits for one recorded gap; a longer gap ends the
// replay there, with a message.
const long long kMaxGapWaitMs = 10000;
// Sample times are whole milliseconds in 0..2^53, exact as the engine's
// double-precision times.
const long long kMaxTimeMs = 9007199254740992LL;

// A warning text when a time looks like seconds or micro- or nanoseconds
// rather than milliseconds; empty otherwise.
std::string TimeUnitWarning(long long time);

// The positioning modes the engine launches.
const std::vector<std::string>& Modes();

// Fills options from the command line; false with a message on a bad one.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

const char* UsageText();

} // namespace sitepos_replay

#endif
