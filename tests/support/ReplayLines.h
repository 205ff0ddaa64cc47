#ifndef SITEPOS_TEST_REPLAYLINES_H
#define SITEPOS_TEST_REPLAYLINES_H

// Fixes written as text lines that hold every double as a hex float, so that
// a replay can be compared with lines recorded from a known-good build down
// to the last bit, and a difference shows which member moved.

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_ScanInfo.h"

namespace sitepos_test {

// "<type> <floor> <source> <x> <y> <z> h <heading> t <time>", then
// " | <x> <y> <z>" per auxiliary point.
std::string FixLine(const tarvo::LocalizationEventArgs& fix);

// What a real scan brings besides the clean sightings: with lowerCase every
// id in lower case, then a strong sighting of unknownId and a weak one of
// weakId (at the first RSSI from -52 and from -97 down that the scan does not
// hold yet, as equal RSSIs would leave the sorted order unspecified), dated
// like the scan's first sighting. An empty id adds nothing.
void RoughenScan(std::vector<tarvo::BeaconScanInfo>& scans, bool lowerCase, const std::string& unknownId,
                 const std::string& weakId);

// Line by line (each difference is reported with its index), then the count.
void ExpectSameLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

} // namespace sitepos_test

#endif
