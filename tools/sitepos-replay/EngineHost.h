#ifndef SITEPOS_REPLAY_ENGINEHOST_H
#define SITEPOS_REPLAY_ENGINEHOST_H

#include <wayfix_framework.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "BuildingData.h"
#include "ReplayOptions.h"

namespace sitepos_replay {

// One sample on its way into the engine.
struct Sample {
    enum Kind { Beacon, Accelerometer, Orientation };
    Kind kind = Beacon;
    long long time = 0;
    std::string id;  // beacon: 12 hexadecimal digits
    int rssi = 0;
    float x = 0, y = 0, z = 0;
};

// Drives the engine as a host does: every engine call is made here, on the
// calling thread. Samples go in in time order; the engine is updated once a
// second of sample time, and every fix it publishes is printed as one JSON
// line on out.
class EngineHost : public tarvo::ILocalizationEventsListener {
public:
    explicit EngineHost(std::FILE* out) : m_out(out) {}
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    // Checks the building for the mode, then initializes, launches and starts
    // the engine. A building whose data cannot give fixes in the mode is said
    // so on standard error.
    bool Launch(const Options& options, std::string& error);
    // One scan: the scan cycle of the host interface, all sightings at once.
    void Scan(long long time, const std::vector<std::pair<std::string, int>>& sightings);
    void Motion(const Sample& sample);
    // A last update; then the engine is stopped and finalized.
    void Finish();
    // After a whole input: a warning on standard error when no sighting
    // named a beacon of the building, or there was none.
    void WarnWithoutMatches() const;
    long long Fixes() const { return m_fixes; }

    void OnLocalizationUpdated(const tarvo::LocalizationEventArgs& fix) override;

private:
    void Advance(long long time);
    void Update();

    std::FILE* m_out;
    bool m_running = false;
    bool m_clockStarted = false;
    long long m_now = 0;
    long long m_lastUpdate = 0;
    long long m_fixes = 0;
    std::string m_buildingId;
    bool m_fingerprintMode = false;
    BuildingData m_data;
    bool m_dataRead = false;  // else the sightings cannot be matched against it
    long long m_sightings = 0;
    long long m_matched = 0;
    std::vector<tarvo::LocalizationEventArgs> m_published;
};

// True when path is a regular file that can be opened for reading.
bool ReadableFile(const std::string& path);
// The 6 bytes of a 12-digit hexadecimal beacon id; false for any other text.
bool BeaconIdBytes(const std::string& id, unsigned char (&bytes)[6]);

} // namespace sitepos_replay

#endif
