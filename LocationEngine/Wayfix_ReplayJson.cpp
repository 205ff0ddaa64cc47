/*
 * Serialises a batch of recorded scans into one JSON string. The public overloads only choose the
 * batch kind and the callback for the kind's own members, while BatchText writes the envelope, the
 * separators and the type and time of each record. A callback runs after "datetime" is written and
 * before the closing brace, so whatever it appends must begin with a comma.
 */
#include "LocationEngine/Wayfix_ReplayJson.h"

#include <cstdio>

#include "Utility/TarvoUtility_StringHelper.h"

namespace tarvo {

namespace {

// {"type":<kind>,"data":[ e0,e1,... ]}; each element begins with its own
// type and time and the writer adds the members of its kind.
template <typename Record, typename WriteMembers>
std::string BatchText(int32_t batchKind, const std::vector<Record>& batch, WriteMembers writeMembers)
{
    std::string out;
    // An estimate, not a limit: ten records reserve 824 characters, and longer texts simply make
    // the string grow.
    out.reserve(24 + batch.size() * 80);
    out += "{\"type\":";
    out += StringHelper::FromInt32(batchKind);
    out += ",\"data\":[";
    for (size_t i = 0; i < batch.size(); ++i) {
        // The comma goes before an element, so none trails the last one and an empty batch yields
        // "data":[].
        if (i > 0) {
            out += ',';
        }
        const Record& record = batch[i];
        out += "{\"type\":";
        out += StringHelper::FromInt32(record.m_kind);
        out += ",\"datetime\":";
        out += StringHelper::FromInt64(record.m_timestamp);
        writeMembers(out, record);
        out += '}';
    }
    out += "]}";
    return out;
}

// Only text is escaped; name is copied raw and must therefore need no escaping.
void AppendStringMember(std::string& out, const char* name, const std::string& text)
{
    out += ",\"";
    out += name;
    out += "\":\"";
    AppendJsonEscaped(out, text);
    out += '"';
}

template <typename Record>
void AppendValues(std::string& out, const Record& record)
{
    // The vector goes out as one quoted string, not as a JSON array.
    AppendStringMember(out, "values", StringHelper::FromVector3f(record.m_values));
}

} // namespace

std::string ReplayJsonText(const std::vector<AccelerometerScanInfo>& batch)
{
    return BatchText(ScanKindAccelerometer, batch, AppendValues<AccelerometerScanInfo>);
}

std::string ReplayJsonText(const std::vector<OrientationScanInfo>& batch)
{
    return BatchText(ScanKindOrientation, batch, AppendValues<OrientationScanInfo>);
}

std::string ReplayJsonText(const std::vector<BeaconScanInfo>& batch)
{
    return BatchText(ScanKindBLE, batch, [](std::string& out, const BeaconScanInfo& record) {
        // The signal strength is a bare number, while the id after it is quoted and escaped.
        out += ",\"rssi\":";
        out += StringHelper::FromInt64(static_cast<long long>(record.m_rssi));
        AppendStringMember(out, "mac", record.m_beaconId);
    });
}

std::string ReplayJsonText(const std::vector<GPSScanInfo>& batch)
{
    return BatchText(ScanKindGPS, batch, [](std::string& out, const GPSScanInfo& record) {
        out += ",\"locationType\":";
        out += StringHelper::FromInt32(record.m_locationType);
        AppendValues(out, record);
    });
}

std::string ReplayJsonText(const std::vector<WifiScanInfo>& batch)
{
    return BatchText(ScanKindWifi, batch, [](std::string& out, const WifiScanInfo& record) {
        AppendStringMember(out, "rawData", record.m_rawData);
    });
}

} // namespace tarvo
