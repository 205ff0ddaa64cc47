/*
 * Turns accelerometer samples, or step totals counted elsewhere, into start, step and stop events,
 * and turns headings into state updates and localization records. Both step inputs compare a
 * running total with m_stepCount and share the walking flag, the heading and the step counter's
 * last step time. An input that brings no new step goes on to the check that ends a walk. That
 * check runs only when input arrives, as there is no timer here.
 */
#include "LocationEngine/Wayfix_SensorManager.h"

#include <cmath>

#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

SensorManager::SensorManager()
    : m_heading(0.0f), m_walking(false), m_stepCount(0), m_lastStepTime(0), m_stepCounter(new StepCounter())
{
    m_extensionName = "SensorManager";
}

SensorManager::~SensorManager()
{
    SafeDeleteSetNull(m_stepCounter);
}

// The counter's total is cleared with the manager's, or the next sample would
// hand the steps counted before over again as a new step.
void SensorManager::ClearStepCount()
{
    m_stepCount = 0;
    m_stepCounter->setCountStep(0);
}

int SensorManager::Start()
{
    ClearStepCount();
    return 0;
}

int SensorManager::Reset()
{
    m_heading = 0.0f;
    // Cleared without a stop event; the next new step sends a start event again.
    m_walking = false;
    ClearStepCount();
    m_lastStepTime = 0;
    return 0;
}

void SensorManager::OnAccelerometerUpdated(std::vector<AccelerometerScanInfo>& samples)
{
    if (samples.empty()) {
        return;
    }
    // Only the first sample of a batch is used.
    const AccelerometerScanInfo& sample = samples[0];
    const long long t = sample.m_timestamp;

    // The sample that finds no tables only has them created and is not itself counted; counting
    // begins with a later one.
    if (m_stepCounter->getNormTable().size() < 2 || m_stepCounter->getMarkTable().size() < 2) {
        m_stepCounter->createTable(s_windowLength);
    } else {
        m_stepCounter->update(sample.m_values.x, sample.m_values.y, sample.m_values.z, t);
        // The counter holds a total, so a new step shows as a value above the last one seen.
        if (m_stepCounter->getCountStep() > m_stepCount) {
            m_stepCount = m_stepCounter->getCountStep();
            if (!m_walking) {
                m_walking = true;
                SendStartWalkingEvent();
            }
            SendStepDetectedEvent();
            return;
        }
    }
    CheckStopWalking(t);
}

void SensorManager::OnOrientationUpdated(std::vector<OrientationScanInfo>& samples)
{
    if (samples.empty()) {
        return;
    }
    const OrientationScanInfo& sample = samples[0];
    m_heading = sample.m_values.x;
    ILocalizationTargetState* state = m_framework != nullptr ? m_framework->GetCurrentTargetState() : nullptr;
    if (state != nullptr) {
        // The state gets the heading before the record goes out, so a listener that asks the state
        // sees the same value.
        state->SetHeading(m_heading);
    }
    SendHeadingRecord(static_cast<double>(sample.m_timestamp));
}

void SensorManager::OnPedDataUpdate(double heading, int steps, long long time)
{
    m_heading = static_cast<float>(heading);
    ILocalizationTargetState* state = m_framework != nullptr ? m_framework->GetCurrentTargetState() : nullptr;
    if (state != nullptr) {
        state->SetHeading(m_heading);
    }
    SendHeadingRecord(static_cast<double>(time));

    // steps is a running total, not an increment: going from 10 to 13 sends one step event, while
    // another 13 counts as no step.
    if (steps > m_stepCount) {
        m_stepCount = steps;
        if (!m_walking) {
            m_walking = true;
            SendStartWalkingEvent();
        }
        // The counter did not see this step, yet the step event and the stop check both read its
        // last step time.
        m_stepCounter->setLastStepTime(time);
        m_lastStepTime = time;
        // One event per update, however many steps were added.
        SendStepDetectedEvent();
        return;
    }
    CheckStopWalking(time);
}

void SensorManager::CheckStopWalking(long long time)
{
    // A clock set back re-anchors the last step at the new time, as the step
    // counter does, or walking would last until the old time came round.
    if (time < m_stepCounter->getLastStepTime()) {
        m_stepCounter->setLastStepTime(time);
    }
    if (time < m_lastStepTime) {
        m_lastStepTime = time;
    }
    const int64_t detect = Singleton<LocationConfig>::Instance()->DETECT_ACTION_TIME;
    // A gap exactly equal to the limit already ends the walk. The event goes out before the flag
    // is cleared, and only if a walk was under way.
    if (ElapsedSince(time, m_stepCounter->getLastStepTime()) >= detect) {
        if (m_walking) {
            SendStopWalkingEvent();
        }
        m_walking = false;
    }
}

void SensorManager::SendHeadingRecord(double time)
{
    // Without listeners the record is not built at all.
    if (m_localizationListeners.empty()) {
        return;
    }
    LocalizationEventArgs record;
    ILocalizationTargetState* state = m_framework != nullptr ? m_framework->GetCurrentTargetState() : nullptr;
    if (state != nullptr) {
        // With no state the record keeps the position it was constructed with.
        record.m_position = state->GetPosition();
    }
    record.m_heading = m_heading;
    record.m_source = SourceStepOrSensor;
    record.m_eventType = EventTypeNone;
    record.m_time = time;
    // Unlike Deliver, this loop holds iterators into the list, so a listener must not register
    // another one from inside the call. The walking event loops below have the same rule.
    for (ILocalizationEventsListener* listener : m_localizationListeners) {
        if (listener != nullptr) {
            listener->OnLocalizationUpdated(record);
        }
    }
}

void SensorManager::AddLocalizationEventsListener(ILocalizationEventsListener* listener)
{
    m_localizationListeners.push_back(listener);
}

void SensorManager::AddWalkingStateEventListener(IWalkingStateEventListener* listener)
{
    m_walkingListeners.push_back(listener);
}

void SensorManager::SendStartWalkingEvent()
{
    for (IWalkingStateEventListener* listener : m_walkingListeners) {
        if (listener != nullptr) {
            listener->OnStartWalking();
        }
    }
}

void SensorManager::SendStopWalkingEvent()
{
    for (IWalkingStateEventListener* listener : m_walkingListeners) {
        if (listener != nullptr) {
            listener->OnStopWalking();
        }
    }
}

void SensorManager::SendStepDetectedEvent()
{
    // Truncation drops the fraction towards zero, so -0.5 becomes 0 and needs no folding.
    int h = TruncateToInt32(m_heading);
    // Negative headings are folded into [0, 360); 360 and above pass as they are.
    while (h < 0) {
        // The remainder keeps the sign of the dividend, hence the loop: -30 becomes 330 in one
        // pass, while -400 becomes -40 and then 320.
        h = (h + 360) % 360;
    }
    const double time = static_cast<double>(m_stepCounter->getLastStepTime());
    for (IWalkingStateEventListener* listener : m_walkingListeners) {
        if (listener != nullptr) {
            listener->OnStepsDetected(static_cast<float>(h), time);
        }
    }
}

} // namespace tarvo
