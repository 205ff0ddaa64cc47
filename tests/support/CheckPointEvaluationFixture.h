#ifndef SITEPOS_TEST_CHECKPOINTEVALUATIONFIXTURE_H
#define SITEPOS_TEST_CHECKPOINTEVALUATIONFIXTURE_H

// A BLE evaluation wired by hand as the engine would wire it: a framework
// stand-in holding the target state, a SensorManager for walking events, a
// recorder of the fixes, the synthetic positioning building (with its check
// points) and an injected engine clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_BeaconEvaluationBase.h"
#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_SensorEvents.h"
#include "LocationEngine/Wayfix_SensorManager.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "support/BuildingFixture.h"
#include "support/EvaluationStandIns.h"
#include "support/PositioningBuildingFixture.h"

namespace sitepos_test {

class CheckPointEvaluationFixture : public ::testing::Test {
public:
    static double s_now;  // the engine clock, ms

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the building (check points unless withCheckPoints is false),
    // sets the framework, initialises and launches eval, which the fixture
    // then owns. The recorder listens to its fixes.
    void Launch(tarvo::BeaconEvaluationBase* eval, bool withCheckPoints = true, bool withRegions = true);

    // Sightings at a place of the building at the engine clock's time.
    std::vector<tarvo::BeaconScanInfo> ScanAt(double east, double north, int floor);
    // Delivers a scan at the place to the evaluation.
    void ScanOnce(double east, double north, int floor);
    void Advance(double ms) { s_now += ms; }

    // A fixed walk through the launched evaluation, every sample dated by
    // the engine clock: east along the floor-0 corridor past Gate3 with
    // accelerometer steps and headings, standing still past every time-out,
    // an empty scan, the stairs, up to floor 1 and west along it. Scans
    // bring lower-case ids, an unknown beacon and a weak one now and then.
    // Returns in order the line of every fix (FixLine) and
    // "cp <valid> <text>" whenever the check-point result or its validity
    // after OnUpdate changed.
    std::vector<std::string> ReplayFixedWalk();

    tarvo::ILocalizationTargetState* State() { return &m_framework.m_state; }
    std::vector<tarvo::LocalizationEventArgs>& Fixes() { return m_recorder.m_fixes; }
    std::string Result() { return State()->getCheckPointResult(); }
    static tarvo::LocationConfig* Config();

    tarvo::LocationConfig m_savedConfig;
    TempDir m_dir;
    PositioningBuilding m_building;
    tarvo::ConfigOptionsAsJSON m_options;
    StateFramework m_framework;
    FixRecorder m_recorder;
    tarvo::BeaconEvaluationBase* m_eval = nullptr;
    tarvo::SensorManager* m_sensors = nullptr;
};

} // namespace sitepos_test

#endif
