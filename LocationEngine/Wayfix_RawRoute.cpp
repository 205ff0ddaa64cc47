/*
 * Releases the segments a route owns when it is destroyed.
 */
#include "LocationEngine/Wayfix_RawRoute.h"

namespace tarvo {

RawRoute::~RawRoute()
{
    for (RawRouteSegment*& segment : m_segments) {
        SafeReleaseSetNull(segment);
    }
}

} // namespace tarvo
