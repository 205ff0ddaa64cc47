#include "EngineHost.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/sitepos_android_log.h"

namespace sitepos_replay {

namespace {

const char kOptions[] = "main";
const long long kUpdatePeriodMs = 1000;  // sample time between two engine updates
// The beacon id reaches the engine as its 6 bytes with id mode 2, so the
// engine forms the identifier itself (with the "0000" prefix in "ble_fp").
const int kIdModeFromIdBytes = 2;

// An engine text that is a JSON object goes into the line as it is; anything
// else as a JSON string; the empty text as null.
std::string Embedded(const char* text)
{
    if (text == nullptr || *text == '\0') {
        return "null";
    }
    Json::Value parsed;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const size_t n = std::strlen(text);
    try {
        if (reader->parse(text, text + n, &parsed, nullptr) && parsed.isObject()) {
            return text;
        }
    } catch (const Json::Exception&) {
        // nested deeper than the reader's limit: quoted below
    }
    return Json::valueToQuotedString(text);
}

void DropLogLine(int, const char*, const char*) {}

// A value that is not a finite number has no JSON form: null.
std::string Number(const char* format, double v)
{
    if (!std::isfinite(v)) {
        return "null";
    }
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

} // namespace

bool ReadableFile(const std::string& path)
{
    // Checked before opening: opening a FIFO waits for a writer.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

bool BeaconIdBytes(const std::string& id, unsigned char (&bytes)[6])
{
    if (id.size() != 12 || id.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        bytes[i] = static_cast<unsigned char>(std::stoi(id.substr(2 * static_cast<size_t>(i), 2), nullptr, 16));
    }
    return true;
}

// ---- EngineHost

EngineHost::~EngineHost()
{
    if (m_running) {
        Finish();
    }
}

bool EngineHost::Launch(const Options& options, std::string& error)
{
    namespace fs = std::filesystem;
    // Absolute first, so that "." or "../7001" also name the folder.
    std::error_code ec;
    fs::path dir = fs::absolute(options.building, ec).lexically_normal();
    if (dir.filename().empty()) {
        dir = dir.parent_path();
    }
    if (!fs::is_directory(dir, ec)) {
        error = "building directory " + options.building + " does not exist";
        return false;
    }
    const std::string id = dir.filename().string();
    const std::string mainFile = options.mode == "ble_fp" ? "btrssData.fpt" : id + ".psf";
    if (!ReadableFile((dir / mainFile).string())) {
        error = "building directory " + options.building + " has no readable " + mainFile;
        return false;
    }
    m_buildingId = id;
    m_fingerprintMode = options.mode == "ble_fp";
    std::string problem;
    const bool read = m_fingerprintMode ? ReadFingerprints((dir / mainFile).string(), m_data, problem)
                                        : ReadBeaconMap((dir / mainFile).string(), m_data, problem);
    m_dataRead = read;
    if (!read) {
        std::fprintf(stderr, "sitepos-replay: warning: %s of building %s %s\n", mainFile.c_str(), id.c_str(),
                     problem.c_str());
    } else if (m_fingerprintMode && (m_data.surveyPoints == 0 || m_data.floorScores == 0)) {
        std::fprintf(stderr,
                     "sitepos-replay: warning: btrssData.fpt of building %s holds %lld surveyed points and %lld "
                     "floor scores; mode ble_fp needs both and gives no fixes without them\n",
                     id.c_str(), m_data.surveyPoints, m_data.floorScores);
    } else if (!m_fingerprintMode && m_data.mapIds.empty()) {
        std::fprintf(stderr, "sitepos-replay: warning: the beacon map %s holds no beacons; mode %s gives no fixes\n",
                     mainFile.c_str(), options.mode.c_str());
    }
    // Without --verbose standard error holds the program's own messages only.
    sitepos_log_set_sink(options.verbose ? nullptr : DropLogLine);
    // The engine joins the resource directory and the id without a separator.
    const std::string resDir = (dir.parent_path().empty() ? std::string(".") : dir.parent_path().string()) + "/";

    wayfix_config_options_initialize(kOptions, "");
    const std::pair<const char*, std::string> settings[] = {
        {"zonalType", options.mode}, {"bdid", id},         {"resDir", resDir},
        {"isCryptData", "false"},    {"osName", "android"}, {"deviceName", "sitepos-replay"},
    };
    for (const auto& s : settings) {
        wayfix_set_config_options_as_text(kOptions, s.first, s.second.c_str());
    }
    if (wayfix_framework_initialize() != 0) {
        error = "the engine could not be created";
        return false;
    }
    const int launched = wayfix_framework_launch(kOptions);
    if (launched != 0 || wayfix_framework_start() != 0) {
        error = "the engine did not launch building " + id + " (code " + std::to_string(launched) + ")";
        wayfix_framework_finalize();
        return false;
    }
    wayfix_framework_push_localization_updated_listener(this);
    m_running = true;
    return true;
}

void EngineHost::Advance(long long time)
{
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_lastUpdate = time;
    }
    m_now = std::max(m_now, time);
    // Times are range-checked on input (0..2^53), so the difference cannot overflow.
    if (m_now - m_lastUpdate >= kUpdatePeriodMs) {
        m_lastUpdate = m_now;
        Update();
    }
}

void EngineHost::Scan(long long time, const std::vector<std::pair<std::string, int>>& sightings)
{
    wayfix_framework_start_update_beacon_scan(nullptr);
    for (const auto& s : sightings) {
        unsigned char bytes[6];
        ++m_sightings;
        m_matched += m_data.Matches(s.first, m_fingerprintMode) ? 1 : 0;
        if (BeaconIdBytes(s.first, bytes)) {
            // Sightings below the engine's RSSI floor are refused there.
            wayfix_framework_update_beacon_scan(nullptr, s.second, bytes, 6, static_cast<double>(time),
                                                kIdModeFromIdBytes);
        }
    }
    wayfix_framework_end_update_beacon_scan();
    Advance(time);
}

void EngineHost::Motion(const Sample& sample)
{
    if (sample.kind == Sample::Accelerometer) {
        wayfix_framework_update_accelerometer(sample.time, sample.x, sample.y, sample.z);
    } else if (sample.kind == Sample::Orientation) {
        wayfix_framework_update_orientation(sample.time, sample.x, sample.y, sample.z);
    }
    Advance(sample.time);
}

void EngineHost::OnLocalizationUpdated(const tarvo::LocalizationEventArgs& fix)
{
    // Called inside wayfix_framework_update; printed once the call is over.
    m_published.push_back(fix);
}

void EngineHost::Update()
{
    m_published.clear();
    wayfix_framework_update();
    for (const tarvo::LocalizationEventArgs& fix : m_published) {
        // A publication before the first fix has no position.
        if (fix.m_position.x == 0.0 && fix.m_position.y == 0.0) {
            continue;
        }
        const std::string geofence = Embedded(wayfix_framework_get_last_geofence_name());
        std::fprintf(m_out,
                     "{\"time\":%lld,\"longitude\":%s,\"latitude\":%s,\"floor\":%s,\"heading\":%s,\"eventType\":%d,"
                     "\"locationState\":%d,\"triggerState\":%d,\"geofence\":%s,\"checkPoint\":%s}\n",
                     m_now, Number("%.7f", fix.m_position.x).c_str(), Number("%.7f", fix.m_position.y).c_str(),
                     Number("%.0f", std::round(fix.m_position.z) + 0.0).c_str(), Number("%.1f", fix.m_heading).c_str(),
                     fix.m_accuracy, fix.m_locationState, fix.m_triggerState, geofence.c_str(),
                     Embedded(wayfix_framework_get_check_point_result()).c_str());
        ++m_fixes;
    }
    m_published.clear();
}

void EngineHost::Finish()
{
    if (!m_running) {
        return;
    }
    Update();
    std::fflush(m_out);
    wayfix_framework_stop();
    wayfix_framework_shutdown();
    wayfix_framework_finalize();
    m_running = false;
}

void EngineHost::WarnWithoutMatches() const
{
    if (m_sightings == 0) {
        std::fprintf(stderr, "sitepos-replay: warning: the input holds no beacon sightings; the engine gives no "
                             "fixes without them\n");
    } else if (m_matched == 0 && m_dataRead) {
        // In ble_fp a beacon is known by its major and minor alone.
        std::string example;
        if (m_fingerprintMode && !m_data.surveyIds.empty()) {
            example = ", for example AB81" + *m_data.surveyIds.begin();
        } else if (!m_fingerprintMode && !m_data.mapIds.empty()) {
            example = ", for example " + *m_data.mapIds.begin();
        }
        std::fprintf(stderr,
                     "sitepos-replay: warning: none of the %lld beacon sightings matched a beacon of building %s "
                     "(ids are 12 hexadecimal digits%s)\n",
                     m_sightings, m_buildingId.c_str(), example.c_str());
    }
}

} // namespace sitepos_replay
