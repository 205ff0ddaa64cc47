/*
 * Turns fixes into exact text lines, compares two lists of such lines, and adds the clutter of a
 * real scan to clean sightings.
 */
#include "support/ReplayLines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>

namespace sitepos_test {

std::string FixLine(const tarvo::LocalizationEventArgs& fix)
{
    char text[256];
    // Both %a and %.17g keep enough digits to give the same double back, so no rounding hides a
    // difference.
    std::snprintf(text, sizeof text, "%d %d %d %a %a %a h %a t %.17g", fix.m_eventType, fix.m_floor, fix.m_source,
                  fix.m_position.x, fix.m_position.y, fix.m_position.z, static_cast<double>(fix.m_heading),
                  fix.m_time);
    std::string line = text;
    for (const tarvo::Vector3<double>& p : fix.m_auxPoints) {
        std::snprintf(text, sizeof text, " | %a %a %a", p.x, p.y, p.z);
        line += text;
    }
    return line;
}

void RoughenScan(std::vector<tarvo::BeaconScanInfo>& scans, bool lowerCase, const std::string& unknownId,
                 const std::string& weakId)
{
    std::set<int> taken;
    for (tarvo::BeaconScanInfo& scan : scans) {
        taken.insert(scan.m_rssi);
        if (lowerCase) {
            for (char& c : scan.m_beaconId) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
    }
    const long long time = scans.empty() ? 0 : scans.front().m_timestamp;
    auto add = [&](const std::string& id, int rssi) {
        if (id.empty()) {
            return;
        }
        // insert refuses an RSSI already held: with -52 and -53 taken the sighting gets -54, which
        // then counts as taken for the next one.
        while (!taken.insert(rssi).second) {
            --rssi;
        }
        tarvo::BeaconScanInfo scan;
        scan.m_beaconId = id;
        scan.m_rssi = rssi;
        scan.m_timestamp = time;
        scans.push_back(scan);
    };
    add(unknownId, -52);
    add(weakId, -97);
}

void ExpectSameLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    const size_t common = expected.size() < actual.size() ? expected.size() : actual.size();
    for (size_t i = 0; i < common; ++i) {
        EXPECT_EQ(expected[i], actual[i]) << "line " << i;
    }
    // Lists only surplus actual lines; missing ones show up in the count check below.
    for (size_t i = common; i < actual.size(); ++i) {
        ADD_FAILURE() << "unexpected line " << i << ": " << actual[i];
    }
    EXPECT_EQ(expected.size(), actual.size());
}

} // namespace sitepos_test
