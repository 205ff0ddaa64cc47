#ifndef WAYFIX_INTERIM_H
#define WAYFIX_INTERIM_H

// Stand-ins until the route matcher and the beacon identifier extraction
// land: the matcher hands every fix back unmatched, the extraction knows
// only id mode 2 with no zeroing.

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_LocationResult.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

class RouteMatch3 {
public:
    RouteMatch3() : m_routePoints(2) {}
    virtual ~RouteMatch3() = default;

    void StartRouteMatch(const char* text) { (void)text; }
    void StopRouteMatch() {}
    virtual bool GetNextMatchPosition(Vector3<double>& out)
    {
        (void)out;
        return false;
    }
    virtual void Updata(const LocationResult& fix)
    {
        m_routePoints[0] = Vector3<double>(fix.m_x, fix.m_y, 0.0);
        m_routePoints[1] = m_routePoints[0];
    }

    std::vector<Vector3<double>> m_routePoints;
};

inline std::string InterimBeaconMac(const std::string& text, int mode)
{
    return mode == 2 ? text.substr(0, 12) : std::string();
}

} // namespace tarvo

#endif
