// sitepos-replay: a native host of libsitepos. It loads a building, launches
// the engine in one mode, feeds it a recorded walk (through the library's
// replay simulator, or from a JSON-lines file) and prints every published
// fix as one JSON line. It uses only the exported interface of libsitepos.so.

#include <cstdio>
#include <string>

#include "EngineHost.h"
#include "RecordingReplay.h"
#include "ScanLines.h"
#include "ReplayOptions.h"

int main(int argc, char** argv)
{
    sitepos_replay::Options options;
    std::string error;
    if (!sitepos_replay::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "sitepos-replay: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sitepos_replay::UsageText(), stdout);
        return 0;
    }
    sitepos_replay::EngineHost host(stdout);
    if (!host.Launch(options, error)) {
        std::fprintf(stderr, "sitepos-replay: %s\n", error.c_str());
        return 1;
    }
    return options.recording.empty() ? sitepos_replay::ReadScans(options, host)
                                     : sitepos_replay::ReplayRecording(options, host);
}
