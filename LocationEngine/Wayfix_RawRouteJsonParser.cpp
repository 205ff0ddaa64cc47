/*
 * Builds a RawRoute from JSON text or a JSON file. Both entry points parse the bytes into a
 * document and descend from the "route" member through the path to floors and their geometry, each
 * level filling the object passed as parent. The levels below the route return null even on
 * success, because their results are stored in that parent. Members with unknown names are
 * skipped, and missing ones leave the field's default. The depth argument counts the nesting, from
 * 0 at the document to 5 at the geometry, and limits nothing.
 */
#include "LocationEngine/Wayfix_RawRouteJsonParser.h"

#include <cstring>
#include <limits>
#include <string>

#include <json/json.h>

#include "LocationEngine/Wayfix_JsonParse.h"
#include "Utility/TarvoUtility_StringHelper.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

namespace {

// jsoncpp throws when asked for a conversion it refuses (an object as text,
// text as a number, a number beyond int range as int); such a member is
// treated as absent and the field keeps its value.

void ReadText(const Json::Value& value, std::string& out)
{
    if (value.isConvertibleTo(Json::stringValue)) {
        out = value.asString();
    }
}

void ReadInt(const Json::Value& value, int32_t& out)
{
    // A JSON null does convert, to 0, so it overwrites the field; text such as "3" does not and
    // leaves it unchanged.
    if (value.isConvertibleTo(Json::intValue)) {
        out = value.asInt();
    }
}

void ReadDouble(const Json::Value& value, double& out)
{
    if (value.isConvertibleTo(Json::realValue)) {
        out = value.asDouble();
    }
}

void ReadFloat(const Json::Value& value, float& out)
{
    // Narrowed here: asFloat casts without a range check.
    if (value.isConvertibleTo(Json::realValue)) {
        out = NarrowToFloat(value.asDouble());
    }
}

void ReadHex(const Json::Value& value, int32_t& out)
{
    // Numbers convert to text as well, so a JSON number 10 becomes "10" and is read as
    // hexadecimal, giving 16.
    if (value.isConvertibleTo(Json::stringValue)) {
        out = StringHelper::ToInt32X(value.asString().c_str());
    }
}

void ReadDecimal(const Json::Value& value, int32_t& out)
{
    // Going through text accepts both 3 and "3", unlike ReadInt, which refuses the quoted form.
    if (value.isConvertibleTo(Json::stringValue)) {
        out = StringHelper::ToInt32(value.asString().c_str());
    }
}

RawRoute* ParseDocumentText(const char* bytes, int size)
{
    Json::Value root;
    if (!ParseJsonDocument(bytes, size, root)) {
        return nullptr;
    }
    // The route holds copies of the values, so it stays valid after root is destroyed here. The
    // caller owns it.
    return RawRouteJsonParser_ParseRoute(root, nullptr, 0);
}

} // namespace

RawRoute* RawRouteJsonParser::ParseFromString(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(text);
    // A longer text would not fit the int size the parser takes, and the cast below would change
    // its value.
    if (length > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return nullptr;
    }
    return ParseDocumentText(text, static_cast<int>(length));
}

RawRoute* RawRouteJsonParser::ParseFromFile(const char* path)
{
    std::string bytes;
    if (!LoadJsonText(path, bytes)) {
        return nullptr;
    }
    return ParseDocumentText(bytes.data(), static_cast<int>(bytes.size()));
}

RawRoute* RawRouteJsonParser_ParseRoute(const Json::Value& value, Object* parent, short depth)
{
    if (!value.isObject()) {
        return nullptr;
    }
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        if (it.name() != "route") {
            continue;
        }
        const Json::Value& route = *it;
        // The first element of an array, or the first member of an object
        // in key order; a scalar has none.
        if ((route.isArray() || route.isObject()) && route.size() > 0) {
            // Only this one route is read: for [A, B] the result is A and B is ignored. The size
            // check above keeps begin() from being dereferenced on an empty container.
            return RawRouteJsonParser_ParseBuildingObject(*route.begin(), parent, static_cast<short>(depth + 1));
        }
        return nullptr;
    }
    return nullptr;
}

RawRoute* RawRouteJsonParser_ParseBuildingObject(const Json::Value& value, Object* parent, short depth)
{
    (void)parent;
    if (!value.isObject()) {
        return nullptr;
    }
    // From here a route is returned whatever its members hold, so a caller can get one without any
    // segments if "path" is missing or malformed.
    RawRoute* route = new RawRoute();
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        const std::string name = it.name();
        if (name == "status") {
            ReadHex(*it, route->m_status);
        } else if (name == "building") {
            ReadText(*it, route->m_building);
        } else if (name == "buildingId") {
            ReadText(*it, route->m_buildingId);
        } else if (name == "distance") {
            ReadFloat(*it, route->m_distance);
        } else if (name == "path") {
            RawRouteJsonParser_ParsePathObject(*it, route, static_cast<short>(depth + 1));
        }
    }
    return route;
}

Object* RawRouteJsonParser_ParsePathObject(const Json::Value& value, Object* parent, short depth)
{
    // The cast gives null for a null parent as well as for one of another type, so this check
    // covers both.
    RawRoute* route = dynamic_cast<RawRoute*>(parent);
    if (route == nullptr || !value.isObject()) {
        return nullptr;
    }
    const short next = static_cast<short>(depth + 1);
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        const std::string name = it.name();
        if (name == "start") {
            // The end points are members of the route and are filled in place; nothing is
            // allocated or handed over.
            RawRouteJsonParser_ParsePoint(*it, &route->m_startPoint, next);
        } else if (name == "end") {
            RawRouteJsonParser_ParsePoint(*it, &route->m_endPoint, next);
        } else if (name == "naviInfoList") {
            RawRouteJsonParser_ParsePathData(*it, route, next);
        }
    }
    return nullptr;
}

Object* RawRouteJsonParser_ParsePathData(const Json::Value& value, Object* parent, short depth)
{
    if (!value.isArray()) {
        return nullptr;
    }
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        RawRouteJsonParser_ParsePathPerFloor(*it, parent, static_cast<short>(depth + 1));
    }
    return nullptr;
}

Object* RawRouteJsonParser_ParsePathPerFloor(const Json::Value& value, Object* parent, short depth)
{
    RawRoute* route = dynamic_cast<RawRoute*>(parent);
    if (route == nullptr || !value.isObject()) {
        return nullptr;
    }
    RawRouteSegment* segment = new RawRouteSegment();
    // The route owns the segment from this point and releases it in its destructor. An element
    // that is not an object was rejected above and adds none, so segment indices can differ from
    // positions in "naviInfoList".
    route->m_segments.push_back(segment);
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        const std::string name = it.name();
        if (name == "action") {
            ReadHex(*it, segment->m_action);
        } else if (name == "innerFloorIndex") {
            ReadDecimal(*it, segment->m_innerFloorIndex);
        } else if (name == "buildingId") {
            ReadText(*it, segment->m_buildingId);
        } else if (name == "floor") {
            ReadText(*it, segment->m_floor);
        } else if (name == "fn") {
            ReadText(*it, segment->m_fnText);
        } else if (name == "geometry") {
            RawRouteJsonParser_ParseGeometry(*it, segment, static_cast<short>(depth + 1));
        }
    }
    return nullptr;
}

Object* RawRouteJsonParser_ParseGeometry(const Json::Value& value, Object* parent, short depth)
{
    (void)depth;
    RawRouteSegment* segment = dynamic_cast<RawRouteSegment*>(parent);
    if (segment == nullptr || !value.isArray()) {
        return nullptr;
    }
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        Vector3<double> point(0.0, 0.0, 0.0);
        // An element that is not an object still adds the point (0, 0, 0), which keeps the
        // geometry as long as the JSON array. A missing "x" or "y" reads as null and gives 0 too.
        if (it->isObject()) {
            ReadDouble((*it)["x"], point.x);
            ReadDouble((*it)["y"], point.y);
        }
        segment->m_geometry.push_back(point);
    }
    return nullptr;
}

Object* RawRouteJsonParser_ParsePoint(const Json::Value& value, Object* parent, short depth)
{
    (void)depth;
    RawRoutePoint* point = dynamic_cast<RawRoutePoint*>(parent);
    if (point == nullptr || !value.isObject()) {
        return nullptr;
    }
    // Members are visited in key order, not text order, which is harmless because each one fills a
    // separate field. The height is not read and keeps its default.
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        const std::string name = it.name();
        if (name == "dsp") {
            ReadText(*it, point->m_dspText);
        } else if (name == "id") {
            ReadText(*it, point->m_id);
        } else if (name == "id_ty") {
            ReadInt(*it, point->m_idType);
        } else if (name == "time") {
            ReadText(*it, point->m_time);
        } else if (name == "x") {
            ReadDouble(*it, point->m_position.x);
        } else if (name == "y") {
            ReadDouble(*it, point->m_position.y);
        }
    }
    return nullptr;
}

} // namespace tarvo
