#ifndef WAYFIX_REPLAYJSON_H
#define WAYFIX_REPLAYJSON_H

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_JsonEscape.h"
#include "LocationEngine/Wayfix_ScanInfo.h"

namespace tarvo {

// The text a replayed batch is handed to the host as: one JSON object without
// white space, {"type":<batch kind>,"data":[<one object per record>]}. Each
// element holds "type" (the record's own kind code), "datetime" and the
// members of its kind. Texts from the recording are escaped; text without
// quotes, backslashes or control characters is copied as it is.
std::string ReplayJsonText(const std::vector<AccelerometerScanInfo>& batch);
std::string ReplayJsonText(const std::vector<OrientationScanInfo>& batch);
std::string ReplayJsonText(const std::vector<BeaconScanInfo>& batch);
std::string ReplayJsonText(const std::vector<GPSScanInfo>& batch);
std::string ReplayJsonText(const std::vector<WifiScanInfo>& batch);

} // namespace tarvo

#endif
