#ifndef WAYFIX_CHECKPOINTEVALUATIONBASE_H
#define WAYFIX_CHECKPOINTEVALUATIONBASE_H

#include "LocationEngine/CheckPoint/Wayfix_CheckPointTracker.h"
#include "LocationEngine/Wayfix_BeaconEvaluationBase.h"

namespace tarvo {

class CheckPointManager;

// The check-point extensions of modes "ble_cp" and "ble_cp_tri": BLE
// evaluations that keep a check-point vote of their own.
class CheckPointEvaluationBase : public BeaconEvaluationBase {
public:
    explicit CheckPointEvaluationBase(int window);  // window of the vote
    ~CheckPointEvaluationBase() override = default;

    CheckPointTracker& Tracker() { return m_tracker; }

protected:
    // The loaded building's check points, or null.
    CheckPointManager* CheckPoints();
    // The state's last-check-point-valid flag: false once the last decision
    // lies more than timeout ms back.
    void FlagValidity(double timeout);

    CheckPointTracker m_tracker;
};

} // namespace tarvo

#endif
