/*
 * Gives the check-point extensions access to the map's check points and turns the age of the
 * tracker's last decision into a flag in the target state.
 */
#include "LocationEngine/CheckPoint/Wayfix_CheckPointEvaluationBase.h"

#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"

namespace tarvo {

CheckPointEvaluationBase::CheckPointEvaluationBase(int window) : m_tracker(window) {}

CheckPointManager* CheckPointEvaluationBase::CheckPoints()
{
    return Singleton<MapData>::Ptr()->GetCheckPoints();
}

void CheckPointEvaluationBase::FlagValidity(double timeout)
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (state != nullptr) {
        // Written both ways, so the flag recovers after a new decision.
        state->SetLastCheckPointValid(!m_tracker.Expired(timeout));
    }
}

} // namespace tarvo
