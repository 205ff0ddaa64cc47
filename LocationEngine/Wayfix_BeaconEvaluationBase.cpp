/*
 * Passes the building's life cycle on to the shared map data and turns walking events into changes
 * of the target state and step fixes. Launch, shutdown and finalize go through SharedMapData,
 * which names the current framework to the map first. A step runs through BeaconFixSteps::Step;
 * when that reports a move, a fix is built and delivered to the registered listeners. Without a
 * framework there is no target state, and walking events then change nothing.
 */
#include "LocationEngine/Wayfix_BeaconEvaluationBase.h"

#include "LocationEngine/Wayfix_BeaconFixSteps.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"

namespace tarvo {

BeaconEvaluationBase::~BeaconEvaluationBase()
{
    // The framework may go with this evaluation: the map must not keep it.
    Singleton<MapData>::Ptr()->DetachFramework(m_framework);
}

int BeaconEvaluationBase::Initialize()
{
    return 0;
}

int BeaconEvaluationBase::Launch(IConfigOptions* options)
{
    return SharedMapData()->Launch(options);
}

int BeaconEvaluationBase::Reset()
{
    return 0;
}

int BeaconEvaluationBase::Shutdown()
{
    return SharedMapData()->Shutdown();
}

int BeaconEvaluationBase::Finalize()
{
    return SharedMapData()->Finalize();
}

ILocalizationTargetState* BeaconEvaluationBase::CurrentTargetState()
{
    return m_framework == nullptr ? nullptr : m_framework->GetCurrentTargetState();
}

MapData* BeaconEvaluationBase::SharedMapData()
{
    // The map data drops the state's pointers into regions it replaces or deletes.
    return MapData::SharedFor(m_framework);
}

void BeaconEvaluationBase::AddLocalizationEventsListener(ILocalizationEventsListener* listener)
{
    // Null and duplicates are not filtered here: a listener added twice is called twice for each
    // event.
    m_localizationListeners.push_back(listener);
}

void BeaconEvaluationBase::SendLocalizationUpdatedEvent(const LocalizationEventArgs& event)
{
    Deliver(m_localizationListeners, event);
}

void BeaconEvaluationBase::Deliver(const std::vector<ILocalizationEventsListener*>& listeners,
                                   const LocalizationEventArgs& event)
{
    // The loop walks the caller's vector itself, so a listener must not add another one from
    // inside its callback.
    for (ILocalizationEventsListener* listener : listeners) {
        if (listener != nullptr) {
            listener->OnLocalizationUpdated(event);
        }
    }
}

int BeaconEvaluationBase::StepFixFloor(const Vector3<double>& position)
{
    (void)position;
    return 0;
}

void BeaconEvaluationBase::SendLocalizationUpdatedEvent(const Vector3<double>& position, const double& heading,
                                                        double time)
{
    LocalizationEventArgs fix;
    fix.m_position = position;
    fix.m_heading = static_cast<float>(heading);
    // The floor comes from the virtual hook, so a derived mode can change it without rebuilding
    // the rest of the fix.
    fix.m_floor = StepFixFloor(position);
    fix.m_source = SourceStepOrSensor;
    fix.m_eventType = EventTypeFix;
    fix.m_time = time;
    SendLocalizationUpdatedEvent(fix);
}

void BeaconEvaluationBase::OnStepsDetected(float heading, double time)
{
    Vector3<double> position;
    // Step accepts a null state and answers false; position may be filled in even when no fix is
    // due.
    if (BeaconFixSteps::Step(CurrentTargetState(), heading, position)) {
        SendLocalizationUpdatedEvent(position, static_cast<double>(heading), time);
    }
}

void BeaconEvaluationBase::OnStartWalking()
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (state != nullptr) {
        state->SetWalking(true);
    }
}

void BeaconEvaluationBase::OnStopWalking()
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (state != nullptr) {
        state->SetWalking(false);
    }
}

} // namespace tarvo
