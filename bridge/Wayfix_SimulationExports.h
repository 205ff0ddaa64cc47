#ifndef WAYFIX_SIMULATIONEXPORTS_H
#define WAYFIX_SIMULATIONEXPORTS_H

// Inside the library only: the replay simulator of the exported interface,
// for the JNI bridge (its thread-end callback, Wayfix_LocalizationSimulator.h).

namespace tarvo {

class LocalizationSimulator;

// The one simulator, or null outside initialize and finalize.
LocalizationSimulator* ExportedSimulator();

} // namespace tarvo

#endif
