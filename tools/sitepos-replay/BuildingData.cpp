#include "BuildingData.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace sitepos_replay {

namespace {

const size_t kMaxFileBytes = 256u * 1024 * 1024;

// Little-endian reads that stop, for good, at the end of the bytes.
class Bytes {
public:
    // Sized before reading, so that a huge file is refused without being read.
    bool Load(const std::string& path, std::string& error)
    {
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size > kMaxFileBytes) {
            error = "is larger than 256 MiB";
            return false;
        }
        std::ifstream in(path, std::ios::binary);
        if (ec || !in) {
            error = "cannot be read";
            return false;
        }
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad() || m_bytes.size() > kMaxFileBytes) {
            error = "cannot be read";
            return false;
        }
        return true;
    }
    uint64_t Read(size_t count)
    {
        uint64_t v = 0;
        if (m_at + count > m_bytes.size()) {
            m_short = true;
            m_at = m_bytes.size();
            return 0;
        }
        for (size_t i = 0; i < count; ++i) {
            v |= static_cast<uint64_t>(static_cast<unsigned char>(m_bytes[m_at + i])) << (8 * i);
        }
        m_at += count;
        return v;
    }
    void Skip(uint64_t count)
    {
        if (count > m_bytes.size() - m_at) {
            m_short = true;
            m_at = m_bytes.size();
        } else {
            m_at += static_cast<size_t>(count);
        }
    }
    std::string Text(size_t count)
    {
        std::string s;
        for (size_t i = 0; i < count; ++i) {
            s += static_cast<char>(Read(1));
        }
        return s;
    }
    bool Short() const { return m_short; }

private:
    std::vector<char> m_bytes;
    size_t m_at = 0;
    bool m_short = false;
};

std::string Hex(uint64_t value, int digits)
{
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

} // namespace

bool BuildingData::Matches(const std::string& id, bool fingerprintMode) const
{
    std::string upper = id;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (fingerprintMode) {
        return upper.size() == 12 && surveyIds.count(upper.substr(4)) > 0;
    }
    if (zeroMajor && upper.size() == 12) {
        upper.replace(4, 4, "0000");
    }
    return mapIds.count(upper) > 0;
}

bool ReadBeaconMap(const std::string& path, BuildingData& data, std::string& error)
{
    Bytes in;
    if (!in.Load(path, error)) {
        return false;
    }
    if (in.Text(4) != "DxBp") {
        error = "is not a beacon map";
        return false;
    }
    const uint64_t version = in.Read(2);
    in.Skip(8 + 3);
    const uint64_t floors = in.Read(1);
    in.Skip(6 * 8);
    data.zeroMajor = version == 0;
    for (uint64_t f = 0; f < floors && !in.Short(); ++f) {
        in.Skip(2);
        const uint64_t count = in.Read(2);
        for (uint64_t b = 0; b < count && !in.Short(); ++b) {
            std::string id;
            for (int i = 0; i < 6; ++i) {
                id += Hex(in.Read(1), 2);
            }
            if (data.zeroMajor) {
                id.replace(4, 4, "0000");
            }
            in.Skip(version > 0 ? 16 : 10);
            if (!in.Short()) {
                data.mapIds.insert(id);
            }
        }
    }
    if (in.Short()) {
        error = "is cut short";
        return false;
    }
    return true;
}

bool ReadFingerprints(const std::string& path, BuildingData& data, std::string& error)
{
    Bytes in;
    if (!in.Load(path, error)) {
        return false;
    }
    in.Skip(4 + 8 + 4 * 8);
    const uint64_t floors = in.Read(2);
    in.Skip(6);
    for (uint64_t f = 0; f < floors && !in.Short(); ++f) {
        in.Skip(6);
        const uint64_t count = in.Read(2);
        for (uint64_t b = 0; b < count && !in.Short(); ++b) {
            in.Skip(6);
            const uint64_t major = in.Read(2);
            const uint64_t minor = in.Read(2);
            in.Skip(2);
            data.surveyIds.insert(Hex(major, 4) + Hex(minor, 4));
        }
    }
    in.Skip(8 + 4 * 8 + 8);
    const uint64_t surveyFloors = in.Read(2);
    in.Skip(6);
    for (uint64_t f = 0; f < surveyFloors && !in.Short(); ++f) {
        in.Skip(6);
        const uint64_t ways = in.Read(2);
        for (uint64_t w = 0; w < ways && !in.Short(); ++w) {
            in.Skip(4);
            const uint64_t points = in.Read(4);
            for (uint64_t p = 0; p < points && !in.Short(); ++p) {
                in.Skip(6);
                const uint64_t readings = in.Read(1);
                in.Skip(1 + 4 * readings);
                ++data.surveyPoints;
            }
        }
    }
    in.Skip(4);
    const uint64_t scores = in.Read(2);
    in.Skip(2);
    for (uint64_t s = 0; s < scores && !in.Short(); ++s) {
        in.Skip(2);
        const uint64_t pairs = in.Read(2);
        in.Skip(4 * pairs);
        if (pairs > 0 && !in.Short()) {
            ++data.floorScores;
        }
    }
    if (in.Short()) {
        error = "is cut short";
        return false;
    }
    return true;
}

} // namespace sitepos_replay
