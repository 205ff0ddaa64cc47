// Recording reader on arbitrary bytes: the input is written to a temporary
// file that the reader opens as a recording and loads record 1 from, the way
// a replay does. The receiver reads every reported byte, so that a record
// pointing outside what was read is caught.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LocationEngine/Wayfix_SimulationDataReader.h"

namespace {

class Sink : public tarvo::ILoadingRecordEventHandler {
public:
    void OnStartLoading(std::string path, int recordCount) override { m_sum += path.size() + recordCount; }
    void OnStartLoadingRecord(int recordId) override { m_sum += recordId; }
    void OnBeaconLoaded(tarvo::BeaconScanInfo const& info) override
    {
        for (int i = 0; i < 15; ++i) {
            m_sum += info.m_rawBytes[i];
        }
        m_sum += info.m_name.size() + info.m_beaconId.size();
    }
    void OnWifiLoaded(tarvo::WifiScanInfo const& info) override { m_sum += info.m_rawData.size(); }
    void OnGPSLoaded(tarvo::GPSScanInfo const& info) override { m_sum += info.m_locationType; }
    void OnAccelerometerLoaded(tarvo::AccelerometerScanInfo const& info) override { m_sum += info.m_id; }
    void OnPressureLoaded(tarvo::PressureScanInfo const& info) override { m_sum += info.m_id; }
    void OnOrientationLoaded(tarvo::OrientationScanInfo const& info) override { m_sum += info.m_id; }
    void OnMagneticLoaded(tarvo::MagneticScanInfo const& info) override { m_sum += info.m_id; }
    void OnFinishLoadingRecord() override {}
    void OnFinishLoading() override {}

    unsigned long m_sum = 0;
};

std::string g_path;

void RemoveFile()
{
    std::remove(g_path.c_str());
}

const std::string& TempPath()
{
    if (g_path.empty()) {
        const char* dir = std::getenv("TMPDIR");
        g_path = std::string(dir != nullptr ? dir : "/tmp") + "/sitepos-recording-fuzz-" + std::to_string(getpid()) + ".db";
        std::atexit(RemoveFile);
    }
    return g_path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = TempPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        return 0;
    }
    Sink sink;
    tarvo::SimulationDataReader reader(&sink);
    if (reader.OpenReader(path) == 0 && reader.StartLoading() == 0 && reader.LoadRecord(1) == 0 &&
        reader.FinishLoading() == 0) {
        reader.CloseReader();
    }
    return 0;
}
