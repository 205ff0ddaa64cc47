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
    bool help = false;
};

// The positioning modes the engine launches.
const std::vector<std::string>& Modes();

// Fills options from the command line; false with a message on a bad one.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

const char* UsageText();

} // namespace sitepos_replay

#endif
