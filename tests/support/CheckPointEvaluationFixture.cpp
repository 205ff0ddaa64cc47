#include "support/CheckPointEvaluationFixture.h"

#include <filesystem>

#include "LocationEngine/Wayfix_KalmanFilter.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "Utility/TarvoUtility_OS.h"
#include "sitepos_android_log.h"

namespace sitepos_test {

double CheckPointEvaluationFixture::s_now = 0.0;

namespace {

double FixtureClock()
{
    return CheckPointEvaluationFixture::s_now;
}

// The map loading and the check-point modes log lines of their own.
void QuietLog(int, const char*, const char*) {}

} // namespace

tarvo::LocationConfig* CheckPointEvaluationFixture::Config()
{
    return tarvo::Singleton<tarvo::LocationConfig>::Instance();
}

void CheckPointEvaluationFixture::SetUp()
{
    m_savedConfig = *Config();
    tarvo::Singleton<tarvo::KalmanFilter>::Destroy();
    s_now = 1.0e6;
    TVO_SetTestClock(&FixtureClock);
    sitepos_log_set_sink(&QuietLog);
    m_building = PositioningBuilding::Default();
    m_building.checkPoints = PositioningBuilding::DefaultCheckPoints();
}

void CheckPointEvaluationFixture::TearDown()
{
    if (m_eval != nullptr) {
        m_eval->Finalize();
        m_eval->Release();
        m_eval = nullptr;
    }
    if (m_sensors != nullptr) {
        m_sensors->Release();
        m_sensors = nullptr;
    }
    *Config() = m_savedConfig;
    TVO_SetTestClock(nullptr);
    sitepos_log_set_sink(nullptr);
    tarvo::Singleton<tarvo::KalmanFilter>::Destroy();
}

void CheckPointEvaluationFixture::Launch(tarvo::BeaconEvaluationBase* eval, bool withCheckPoints, bool withRegions)
{
    m_eval = eval;
    m_building.WriteFiles(m_dir.Path());
    const std::string dir = m_dir.Path() + "/" + m_building.buildingId;
    if (withCheckPoints) {
        m_building.WriteCheckPointFile(m_dir.Path());
    } else {
        std::filesystem::remove(dir + "/check_points.json");
    }
    if (!withRegions) {
        std::filesystem::remove(dir + "/config_region.json");
    }
    m_options.SetOptionAsText("bdid", m_building.buildingId);
    m_options.SetOptionAsText("resDir", m_dir.Path() + "/");
    m_options.SetOptionAsText("osName", m_building.osName);
    m_options.SetOptionAsText("deviceName", "test phone");

    eval->SetFramework(&m_framework);
    ASSERT_EQ(0, eval->Initialize());
    ASSERT_EQ(0, eval->Launch(&m_options));
    ASSERT_EQ(1, tarvo::Singleton<tarvo::MapData>::Ptr()->GetBuildingCount());
    ASSERT_EQ(withCheckPoints, tarvo::Singleton<tarvo::MapData>::Ptr()->GetCheckPoints() != nullptr);
    eval->AddLocalizationEventsListener(&m_recorder);

    m_sensors = new tarvo::SensorManager();
    m_sensors->SetFramework(&m_framework);
    m_sensors->AddWalkingStateEventListener(eval);
}

std::vector<tarvo::BeaconScanInfo> CheckPointEvaluationFixture::ScanAt(double east, double north, int floor)
{
    std::vector<tarvo::BeaconScanInfo> scans = m_building.Scan(east, north, floor, static_cast<long long>(s_now));
    EXPECT_FALSE(HasEqualRssi(scans));
    return scans;
}

void CheckPointEvaluationFixture::ScanOnce(double east, double north, int floor)
{
    std::vector<tarvo::BeaconScanInfo> scans = ScanAt(east, north, floor);
    m_eval->OnBLEScanUpdated(scans);
}

} // namespace sitepos_test
