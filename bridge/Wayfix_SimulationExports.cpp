// The replay functions of the exported interface: one simulator at most,
// between its initialize and finalize, independent of the engine's life.

#include "bridge/Wayfix_SimulationExports.h"

#include <string>

#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "LocationEngine/Wayfix_LocalizationSimulator.h"
#include "Utility/TarvoUtility_Object.h"
#include "bridge/Wayfix_FrameworkExports.h"
#include "bridge/wayfix_framework.h"

namespace {

// The pointer doubles as the state of this interface: initialize sets it, finalize clears it, and
// the functions between test it, answer 1 when it is null and otherwise forward to the object,
// whose own result codes pass through unchanged.
tarvo::LocalizationSimulator* g_simulator = nullptr;

} // namespace

namespace tarvo {

// Lends the pointer without giving up ownership: it dangles after finalize, so fetch it anew for
// each use.
LocalizationSimulator* ExportedSimulator()
{
    return g_simulator;
}

} // namespace tarvo

extern "C" {

int wayfix_framework_simulation_initialize(void* unused1, int unused2)
{
    (void)unused1;
    (void)unused2;
    // A repeated initialize leaves the existing simulator and its listeners as they are.
    if (g_simulator != nullptr) {
        return 1;
    }
    g_simulator = new tarvo::LocalizationSimulator();
    return 0;
}

int wayfix_framework_simulation_push_simulate_updated_listener(wayfix_localization_listener* listener)
{
    if (g_simulator == nullptr) {
        return 1;
    }
    if (listener == nullptr) {
        tarvo::LocalizationFramework* framework = tarvo::ExportedFramework();
        listener = framework != nullptr ? static_cast<tarvo::ILocalizationEventsListener*>(framework) : nullptr;
    }
    // Reached with null only when no engine exists. The push still gives 0 but is not remembered,
    // so it must be repeated once there is an engine.
    if (listener == nullptr) {
        return 0;
    }
    // The host's object tells which kinds it takes by the interfaces it
    // implements besides this one.
    if (auto* accelerometer = dynamic_cast<tarvo::IAccelerometerEventsListener*>(listener)) {
        // The casts are independent, not alternatives: an object with the accelerometer and GPS
        // interfaces is added twice, and one with none of the five is added nowhere, yet the
        // result is still 0.
        g_simulator->AddAccelerometerEventsListener(accelerometer);
    }
    if (auto* orientation = dynamic_cast<tarvo::IOrientationEventsListener*>(listener)) {
        g_simulator->AddOrientationEventsListener(orientation);
    }
    if (auto* beacons = dynamic_cast<tarvo::IBLEScanEventsListener*>(listener)) {
        g_simulator->AddBLEScanEventsListener(beacons);
    }
    if (auto* wifi = dynamic_cast<tarvo::IWifiEventsListener*>(listener)) {
        g_simulator->AddWifiScanEventsListener(wifi);
    }
    if (auto* gps = dynamic_cast<tarvo::IGPSEventsListener*>(listener)) {
        g_simulator->AddGPSEventsListener(gps);
    }
    return 0;
}

int wayfix_framework_simulation_load_data(const char* path, int recordId)
{
    if (g_simulator == nullptr || path == nullptr) {
        return 1;
    }
    tarvo::SimulationConfigArgs args;
    args.m_path = path;
    args.m_recordId = recordId;
    // Despite its name, this call serves the load step; the speed follows with Simulate.
    return g_simulator->StartSimulating(args);
}

int wayfix_framework_simulation_start(float speed)
{
    // The speed is not checked here, and 1 can mean either a missing simulator or a refused speed.
    return g_simulator != nullptr ? g_simulator->Simulate(speed) : 1;
}

int wayfix_framework_simulation_stop(void)
{
    return g_simulator != nullptr ? g_simulator->FinishSimulating() : 1;
}

int wayfix_framework_simulation_finalize(void)
{
    // A listener's call: its replay pass is still running on this thread.
    if (g_simulator == nullptr || g_simulator->IsReplayThread()) {
        return 1;
    }
    // Nulling the pointer lets a later initialize succeed; the new simulator needs its listeners
    // pushed again.
    SafeDeleteSetNull(g_simulator);
    return 0;
}

int wayfix_framework_simulation_send_message(void)
{
    // Gives 0 even without a simulator.
    return 0;
}

} // extern "C"
