#ifndef SITEPOS_TEST_EVALUATIONSTANDINS_H
#define SITEPOS_TEST_EVALUATIONSTANDINS_H

// Stand-ins for wiring an evaluation by hand, as the engine would: a
// framework holding the target state, and a recorder of the fixes.

#include <vector>

#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_SensorEvents.h"
#include "LocationEngine/Wayfix_TargetState.h"

namespace sitepos_test {

class StateFramework
    : public tarvo::RuntimeExtensionImpl<
          tarvo::SensorEventsSourceImpl<tarvo::SharedObjectImpl<tarvo::ILocalizationFramework>>> {
public:
    tarvo::ILocalizationTargetState* GetCurrentTargetState() override { return &m_state; }
    tarvo::IConfigOptions* GetConfigOptions() override { return nullptr; }

    tarvo::LocalizationTargetState m_state;
};

class FixRecorder : public tarvo::ILocalizationEventsListener {
public:
    void OnLocalizationUpdated(const tarvo::LocalizationEventArgs& e) override { m_fixes.push_back(e); }

    std::vector<tarvo::LocalizationEventArgs> m_fixes;
};

} // namespace sitepos_test

#endif
