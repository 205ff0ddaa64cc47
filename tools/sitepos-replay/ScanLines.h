#ifndef SITEPOS_REPLAY_SCANLINES_H
#define SITEPOS_REPLAY_SCANLINES_H

#include "EngineHost.h"
#include "ReplayOptions.h"

namespace sitepos_replay {

// Feeds the launched host from the JSON-lines file of options.scans, one
// scan or motion sample a line, then finishes it. Returns the exit code.
int ReadScans(const Options& options, EngineHost& host);

} // namespace sitepos_replay

#endif
