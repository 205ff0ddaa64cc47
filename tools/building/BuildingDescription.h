#ifndef SITEPOS_BUILDING_BUILDINGDESCRIPTION_H
#define SITEPOS_BUILDING_BUILDINGDESCRIPTION_H

// A building written from a small JSON description (the format is in the
// README; examples/sample.json is the full example). Everything is computed
// from the description and a seeded generator, so the same description always
// gives the same files.
//
// Written below the output directory:
// - <id>/: the beacon map <id>.psf (version 2), btrssData.fpt,
//   device_config.json (the building's parameters for every device of the
//   description's OS), config_region.json, trigger.json and check_points.json;
// - with a walk, recording.db (record "record" of a recording database: BLE
//   advertisements, accelerometer and orientation samples) and walk.jsonl (the
//   scans and orientation samples as JSON lines; no accelerometer samples, to
//   keep the file small).

#include <string>
#include <vector>

namespace sitepos_building {

// Metres east and north of an origin and degrees, at the scale of the
// engine's own distance (tarvo::LocationMath::distance) at the origin.
class LocalFrame {
public:
    LocalFrame(double originLon, double originLat);
    double Lon(double east) const { return m_lon + east / m_metresPerLon; }
    double Lat(double north) const { return m_lat + north / m_metresPerLat; }
    double MetresPerDegreeLon() const { return m_metresPerLon; }
    double MetresPerDegreeLat() const { return m_metresPerLat; }

private:
    double m_lon;
    double m_lat;
    double m_metresPerLon;
    double m_metresPerLat;
};

// Reads the description and writes the building into outDir (created when
// missing). written receives the paths of the files, relative to outDir, in
// writing order. On failure returns false with a message in error; a
// description with problems gets one line per problem, each naming the member
// and the reason, and nothing is written for it.
bool WriteBuilding(const std::string& descriptionPath, const std::string& outDir, std::vector<std::string>& written,
                   std::string& error);

} // namespace sitepos_building

#endif
