#ifndef WAYFIX_RAWROUTEJSONPARSER_H
#define WAYFIX_RAWROUTEJSONPARSER_H

#include "LocationEngine/Wayfix_RawRoute.h"

namespace Json {
class Value;
}

namespace tarvo {

// Reads the route JSON a host hands in. Holds no state. A member of a type
// that cannot be read as the expected one counts as absent; nothing throws.
class RawRouteJsonParser {
public:
    // A new route (count 1, the caller releases it), or null when the text is
    // not JSON or holds no route object.
    RawRoute* ParseFromString(const char* text);
    // The same over a whole local file or "assets://" address.
    RawRoute* ParseFromFile(const char* path);
};

// The steps of the reader: each takes the value, the record being filled
// and a nesting depth that none tests. The first two return the route or
// null; the others fill the parent and return null.
RawRoute* RawRouteJsonParser_ParseRoute(const Json::Value& value, Object* parent, short depth);
RawRoute* RawRouteJsonParser_ParseBuildingObject(const Json::Value& value, Object* parent, short depth);
Object* RawRouteJsonParser_ParsePathObject(const Json::Value& value, Object* parent, short depth);
Object* RawRouteJsonParser_ParsePathData(const Json::Value& value, Object* parent, short depth);
Object* RawRouteJsonParser_ParsePathPerFloor(const Json::Value& value, Object* parent, short depth);
Object* RawRouteJsonParser_ParseGeometry(const Json::Value& value, Object* parent, short depth);
Object* RawRouteJsonParser_ParsePoint(const Json::Value& value, Object* parent, short depth);

} // namespace tarvo

#endif
