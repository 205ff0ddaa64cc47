/*
 * Checks the two records that carry a position fix, the conversions between them, and the
 * collector for raw sensor samples. LocalizationEventArgsToLocationResult and its counterpart do
 * not mirror each other: some fields go one way only, one changes its meaning and the source
 * number is cut to a byte. The tests therefore preset target fields with distinct values, to tell
 * a written field from an untouched one. LocationData is a single shared instance whose samples
 * are gathered between StartParsing and FinishParsing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LocationEngine/Wayfix_LocationResult.h"

using namespace tarvo;

namespace {

using Points = std::vector<Vector3<double>>;

} // namespace

// The two records start out differently: an event has floor 0 and no route points, whereas a
// result has floor and z at -1 and already holds two zero route points.
TEST(FixRecordsTest, Defaults)
{
    LocalizationEventArgs event;
    EXPECT_EQ(event.m_position, Vector3<double>::s_zero);
    EXPECT_EQ(event.m_heading, 0.0f);
    EXPECT_EQ(event.m_accuracy, 5);
    EXPECT_EQ(event.m_velocity, 5.0f);
    EXPECT_EQ(event.m_weight, 5);
    EXPECT_EQ(event.m_floor, 0);
    EXPECT_EQ(event.m_building, 0);
    EXPECT_EQ(event.m_source, 0);
    EXPECT_EQ(event.m_eventType, 0);
    EXPECT_EQ(event.m_time, 0.0);
    EXPECT_TRUE(event.m_routePoints.empty());
    EXPECT_TRUE(event.m_auxPoints.empty());
    EXPECT_EQ(event.m_locationState, 0);
    EXPECT_EQ(event.m_triggerState, 0);
    EXPECT_EQ(event.m_lastBLETime, 0.0);

    LocationResult result;
    EXPECT_EQ(result.m_x, 0.0);
    EXPECT_EQ(result.m_y, 0.0);
    EXPECT_EQ(result.m_z, -1.0f);
    EXPECT_EQ(result.m_accuracy, 5);
    EXPECT_EQ(result.m_heading, 0.0f);
    EXPECT_EQ(result.m_floor, -1);
    EXPECT_EQ(result.m_building, 0);
    EXPECT_EQ(result.m_source, 0);
    EXPECT_EQ(result.m_locationState, 0);
    EXPECT_EQ(result.m_time, 0.0);
    EXPECT_EQ(result.m_lastBLETime, 0.0);
    EXPECT_EQ(result.m_weight, 5);
    EXPECT_EQ(result.m_velocity, 5.0f);
    EXPECT_EQ(result.m_environmentState, 1);
    EXPECT_EQ(result.m_triggerState, 0);
    EXPECT_EQ(result.m_routePoints, (Points{Vector3<double>(), Vector3<double>()}));
    EXPECT_TRUE(result.m_auxPoints.empty());
    const char zeros[256] = {};
    // Compares the full 256 bytes, so leftovers behind a leading terminator would be caught too.
    EXPECT_EQ(std::memcmp(result.m_geofenceText, zeros, sizeof(zeros)), 0);
    EXPECT_EQ(result.m_geofenceTextLength, 0);
    EXPECT_TRUE(result.m_checkPointResult.empty());
}

// Scalars go back to their constructed values, while texts and auxiliary points stay. Route points
// are brought to a count of two: three are cut to the first two, and an empty list grows to two.
TEST(FixRecordsTest, ResetRestoresScalarsAndKeepsTheRest)
{
    LocationResult result;
    result.m_x = 121.4;
    result.m_z = 3.0f;
    result.m_accuracy = 2;
    result.m_floor = 4;
    result.m_source = 9;
    result.m_velocity = 1.0f;
    result.m_environmentState = 7;
    result.m_triggerState = 4;
    result.m_routePoints = {Vector3<double>(1, 2, 3), Vector3<double>(4, 5, 6), Vector3<double>(7, 8, 9)};
    result.m_auxPoints = {Vector3<double>(1, 1, 1)};
    std::strcpy(result.m_geofenceText, "{\"name\":\"Hall\"}");
    // Matches the 15 characters of the text above.
    result.m_geofenceTextLength = 15;
    result.m_checkPointResult = "{\"id\":1}";

    result.reset();
    EXPECT_EQ(result.m_x, 0.0);
    EXPECT_EQ(result.m_z, -1.0f);
    EXPECT_EQ(result.m_accuracy, 5);
    EXPECT_EQ(result.m_floor, -1);
    EXPECT_EQ(result.m_source, 0);
    EXPECT_EQ(result.m_velocity, 5.0f);
    EXPECT_EQ(result.m_environmentState, 1);
    EXPECT_EQ(result.m_triggerState, 0);
    EXPECT_EQ(result.m_geofenceTextLength, 0);
    EXPECT_EQ(result.m_routePoints, (Points{Vector3<double>(1, 2, 3), Vector3<double>(4, 5, 6)}));
    EXPECT_EQ(result.m_auxPoints, (Points{Vector3<double>(1, 1, 1)}));
    // The old text remains in the buffer although its length is now 0, so a reader has to go by
    // the length and not by the text.
    EXPECT_STREQ(result.m_geofenceText, "{\"name\":\"Hall\"}");
    EXPECT_EQ(result.m_checkPointResult, "{\"id\":1}");

    // Covers the growing side of the route point rule; the values of the added points are not
    // checked.
    LocationResult empty;
    empty.m_routePoints.clear();
    empty.reset();
    EXPECT_EQ(empty.m_routePoints.size(), 2u);
}

// The result's accuracy receives the event type, 2, and the event's own accuracy of 7 is lost.
// Converting back therefore yields accuracy 2, not 7.
TEST(FixRecordsTest, EventToResultPutsTheEventTypeIntoAccuracy)
{
    LocalizationEventArgs event;
    event.m_position = Vector3<double>(121.123456789, 31.5, 2.0);
    event.m_heading = 90.5f;
    event.m_accuracy = 7;
    event.m_velocity = 1.25f;
    event.m_weight = 3;
    event.m_floor = 2;
    event.m_building = 88;
    // Needs more than eight bits: 300 - 256 leaves 44 in the result.
    event.m_source = 300;
    event.m_eventType = 2;
    event.m_time = 1700000000123.0;
    event.m_routePoints = {Vector3<double>(1, 2, 0), Vector3<double>(3, 4, 0)};
    // Given a value to show that this direction does not carry auxiliary points; the result's list
    // stays empty.
    event.m_auxPoints = {Vector3<double>(9, 9, -70)};
    event.m_locationState = 1;
    event.m_triggerState = 4;
    event.m_lastBLETime = 1700000000000.0;

    LocationResult result;
    // Preset so that a conversion that cleared or overwrote these three fields would be noticed.
    result.m_environmentState = 6;
    result.m_checkPointResult = "cp";
    result.m_geofenceTextLength = 3;
    LocalizationEventArgsToLocationResult(event, result);
    EXPECT_EQ(result.m_accuracy, 2);
    EXPECT_EQ(result.m_source, 44);
    EXPECT_EQ(result.m_x, 121.123456789);
    EXPECT_EQ(result.m_y, 31.5);
    EXPECT_EQ(result.m_z, 2.0f);
    EXPECT_EQ(result.m_heading, 90.5f);
    EXPECT_EQ(result.m_velocity, 1.25f);
    EXPECT_EQ(result.m_weight, 3);
    EXPECT_EQ(result.m_floor, 2);
    EXPECT_EQ(result.m_building, 88);
    EXPECT_EQ(result.m_time, 1700000000123.0);
    EXPECT_EQ(result.m_routePoints, event.m_routePoints);
    EXPECT_EQ(result.m_locationState, 1);
    EXPECT_EQ(result.m_triggerState, 4);
    EXPECT_EQ(result.m_lastBLETime, 1700000000000.0);
    // Untouched by the conversion.
    EXPECT_TRUE(result.m_auxPoints.empty());
    EXPECT_EQ(result.m_environmentState, 6);
    EXPECT_EQ(result.m_checkPointResult, "cp");
    EXPECT_EQ(result.m_geofenceTextLength, 3);

    LocalizationEventArgs back;
    // Event type and time are not written by the conversion back, so both must keep these values.
    back.m_eventType = 3;
    back.m_time = 42.0;
    LocationResultToLocalizationEventArgs(result, back);
    EXPECT_EQ(back.m_source, 44);
    EXPECT_EQ(back.m_accuracy, 2);
    EXPECT_EQ(back.m_eventType, 3);
    EXPECT_EQ(back.m_time, 42.0);
    EXPECT_EQ(back.m_position, Vector3<double>(121.123456789, 31.5, 2.0));
}

// The source is stored as an unsigned byte. 256 wraps to 0 and -1 becomes 255; a signed byte would
// turn 255 into -1 on the way back. Distinct sources that differ by a multiple of 256 cannot be
// told apart afterwards.
TEST(FixRecordsTest, SourceIsCutToEightBitsAndZeroExtendedBack)
{
    const std::pair<int, int> cases[] = {{0, 0}, {2, 2}, {255, 255}, {256, 0}, {300, 44}, {-1, 255}};
    for (const auto& c : cases) {
        LocalizationEventArgs event;
        event.m_source = c.first;
        LocationResult result;
        LocalizationEventArgsToLocationResult(event, result);
        EXPECT_EQ(result.m_source, c.second) << c.first;
        LocalizationEventArgs back;
        LocationResultToLocalizationEventArgs(result, back);
        EXPECT_EQ(back.m_source, c.second) << c.first;
    }
}

// Unlike the opposite direction, this one copies auxiliary points. The z of -1 is the result's
// default, widened from float to double, and passes through as an ordinary value.
TEST(FixRecordsTest, ResultToEventCarriesAuxiliaryPointsAndWidensZ)
{
    LocationResult result;
    result.m_x = 1.5;
    result.m_y = 2.5;
    result.m_heading = 12.0f;
    result.m_accuracy = 3;
    result.m_floor = -2;
    result.m_building = 5;
    // Above 127, so sign extension would show up as -56.
    result.m_source = 200;
    result.m_locationState = 2;
    result.m_weight = 8;
    result.m_velocity = 0.5f;
    result.m_triggerState = 5;
    result.m_lastBLETime = 99.0;
    result.m_auxPoints = {Vector3<double>(7, 8, 9)};

    LocalizationEventArgs event;
    LocationResultToLocalizationEventArgs(result, event);
    EXPECT_EQ(event.m_position, Vector3<double>(1.5, 2.5, -1.0));
    EXPECT_EQ(event.m_heading, 12.0f);
    EXPECT_EQ(event.m_accuracy, 3);
    EXPECT_EQ(event.m_floor, -2);
    EXPECT_EQ(event.m_building, 5);
    EXPECT_EQ(event.m_source, 200);
    EXPECT_EQ(event.m_locationState, 2);
    EXPECT_EQ(event.m_weight, 8);
    EXPECT_EQ(event.m_velocity, 0.5f);
    EXPECT_EQ(event.m_triggerState, 5);
    EXPECT_EQ(event.m_lastBLETime, 99.0);
    EXPECT_EQ(event.m_routePoints, result.m_routePoints);
    EXPECT_EQ(event.m_auxPoints, result.m_auxPoints);
    EXPECT_EQ(event.m_eventType, 0);
    EXPECT_EQ(event.m_time, 0.0);
}

// Each sensor callback gets vectors of two, three and four values and must end up with a single
// sample, so a vector of the wrong length is dropped without disturbing the ones around it.
TEST(LocationDataTest, CollectsOnlyWellFormedSamples)
{
    LocationData* data = LocationData::GetInstance();
    ASSERT_EQ(data, LocationData::GetInstance());
    // Needed first because the instance is shared and may still hold samples from earlier use.
    data->StartParsing();

    std::vector<float> two = {1, 2};
    std::vector<float> three = {1, 2, 3};
    std::vector<float> four = {1, 2, 3, 4};
    for (std::vector<float>* values : {&two, &three, &four}) {
        data->OnAccelerometerParsed(*values);
        data->OnOrientationParsed(*values);
        data->OnMagneticParsed(*values);
    }
    data->OnBeaconParsed("0123456789AB", -65);
    data->OnPressureParsed(1001.5f);
    data->FinishParsing();

    // Fatal checks, since the lines below read element 0 and an empty list would make that
    // undefined.
    ASSERT_EQ(data->m_accelerometers.size(), 1u);
    ASSERT_EQ(data->m_orientations.size(), 1u);
    ASSERT_EQ(data->m_magnetics.size(), 1u);
    // The third component rules out the two-value vector as the source of this sample.
    EXPECT_EQ(data->m_accelerometers[0].m_values, Vector3<float>(1, 2, 3));
    EXPECT_EQ(data->m_orientations[0].m_kind, 4);
    EXPECT_EQ(data->m_magnetics[0].m_values, Vector3<float>(1, 2, 3));
    ASSERT_EQ(data->m_beacons.size(), 1u);
    EXPECT_EQ(data->m_beacons[0].m_beaconId, "0123456789AB");
    EXPECT_EQ(data->m_beacons[0].m_rssi, -65);
    // Key and fingerprint index are not supplied by the callback, so they show what a sample holds
    // before anything fills them in.
    EXPECT_TRUE(data->m_beacons[0].m_key.empty());
    EXPECT_EQ(data->m_beacons[0].m_fingerprintIndex, -9999);
    ASSERT_EQ(data->m_pressures.size(), 1u);
    EXPECT_EQ(data->m_pressures[0].m_pressure, 1001.5f);

    // Starting again discards the earlier samples, which stay readable after FinishParsing until
    // this point. It also leaves the shared instance empty for later users.
    data->StartParsing();
    EXPECT_TRUE(data->m_accelerometers.empty());
    EXPECT_TRUE(data->m_orientations.empty());
    EXPECT_TRUE(data->m_magnetics.empty());
    EXPECT_TRUE(data->m_beacons.empty());
    EXPECT_TRUE(data->m_pressures.empty());
}
