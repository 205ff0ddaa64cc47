#include <gtest/gtest.h>

#include <string>

#include <json/json.h>

#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "bridge/Wayfix_FrameworkExports.h"
#include "bridge/wayfix_framework.h"

// The texts the exported interface hands out, on an engine whose target
// state the test fills directly.

using namespace tarvo;

namespace {

class FrameworkExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(wayfix_framework_initialize(), 0);
        m_state = ExportedFramework()->GetCurrentTargetState();
    }
    void TearDown() override
    {
        m_state->SetTriggerGeofence(nullptr);
        wayfix_framework_finalize();
    }

    // Publishes the check-point text through one update cycle.
    void Publish(const std::string& checkPoint)
    {
        m_state->setCheckPointResult(checkPoint);
        m_state->SetLastCheckPointValid(true);
        LocalizationEventArgs fix;
        fix.m_position = Vector3<double>(116.3, 39.9, 0.0);
        ExportedFramework()->OnLocalizationUpdated(fix);
        ASSERT_EQ(wayfix_framework_update(), 0);
    }

    ILocalizationTargetState* m_state = nullptr;
};

} // namespace

TEST_F(FrameworkExportsTest, CheckPointTextKeepsAtMost1024BytesAndWholeCharacters)
{
    const std::string euro = "\xE2\x82\xAC";
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", "{}"},
        {R"({"cp":"A"})", R"({"cp":"A"})"},
        {std::string(2000, 'x'), std::string(1024, 'x')},
        // Byte 1024 ends the euro sign: all 1024 bytes stay.
        {std::string(1021, 'x') + euro + "yyy", std::string(1021, 'x') + euro},
        // The euro sign would straddle byte 1024: cut back before it.
        {std::string(1022, 'x') + euro, std::string(1022, 'x')},
        // No UTF-8 at the cut: the first 1024 bytes as they are.
        {std::string(2000, '\x80'), std::string(1024, '\x80')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        Publish(c.text);
        EXPECT_EQ(std::string(wayfix_framework_get_check_point_result()), c.expected);
    }
    // An invalid result publishes "{}".
    m_state->SetLastCheckPointValid(false);
    LocalizationEventArgs fix;
    fix.m_position = Vector3<double>(116.3, 39.9, 0.0);
    ExportedFramework()->OnLocalizationUpdated(fix);
    wayfix_framework_update();
    EXPECT_STREQ(wayfix_framework_get_check_point_result(), "{}");
}

TEST_F(FrameworkExportsTest, GeofenceTextTooLongForItsBufferStaysOneWholeObject)
{
    EXPECT_STREQ(wayfix_framework_get_last_geofence_name(), "");
    Geofence geofence;
    geofence.m_name = "A";
    geofence.m_description = "B";
    m_state->SetTriggerGeofence(&geofence);
    EXPECT_STREQ(wayfix_framework_get_last_geofence_name(), R"({"name":"A","desc":"B"})");
    Publish("");
    EXPECT_EQ(ExportedFramework()->GetLocationResult().m_geofenceTextLength, 23);

    std::string accents;
    std::string emoji;
    for (int i = 0; i < 200; ++i) {
        accents += "\xC3\xA9";
        emoji += "\xF0\x9F\x98\x80";
    }
    // The frame {"name":"","desc":""} is 21 bytes; the text keeps at most 255.
    struct Case {
        std::string name;
        std::string description;
        std::string expectedName;
        std::string expectedDescription;
    };
    const Case cases[] = {
        // 233 bytes are left for the name: 116 whole two-byte characters.
        {accents, "B", accents.substr(0, 232), "B"},
        {"x" + accents, "B", "x" + accents.substr(0, 232), "B"},
        // 231 bytes for four-byte characters: 57 of them, none cut.
        {emoji, "BBB", emoji.substr(0, 228), "BBB"},
        // Escaping makes the name longer: its escapes are kept whole.
        {std::string(120, '"'), "B", std::string(116, '"'), "B"},
        {std::string(40, '\x01'), "", std::string(39, '\x01'), ""},
        // A description too long on its own takes the room once the name is gone.
        {"Cafe", std::string(300, 'd'), "", std::string(234, 'd')},
        {"Cafe", accents, "", accents.substr(0, 234)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        geofence.m_name = c.name;
        geofence.m_description = c.description;
        const std::string text = wayfix_framework_get_last_geofence_name();
        EXPECT_LE(text.size(), 255u);
        Json::Value object;
        ASSERT_TRUE(Json::Reader().parse(text, object)) << text;
        EXPECT_EQ(object["name"].asString(), c.expectedName);
        EXPECT_EQ(object["desc"].asString(), c.expectedDescription);
        Publish("");
        EXPECT_EQ(ExportedFramework()->GetLocationResult().m_geofenceTextLength, static_cast<int>(text.size()));
        EXPECT_EQ(std::string(ExportedFramework()->GetLocationResult().m_geofenceText), text);
    }
}

TEST_F(FrameworkExportsTest, NullPointersThatACallReadsAreRefused)
{
    EXPECT_EQ(wayfix_framework_query_localization_result(nullptr), 1);
    double v = 0;
    EXPECT_EQ(wayfix_framework_get_position(&v, nullptr, &v), 1);
    EXPECT_EQ(wayfix_framework_get_position(&v, &v, nullptr), 1);
    EXPECT_EQ(wayfix_framework_launch(nullptr), 1);
    EXPECT_EQ(wayfix_framework_start_route_match(nullptr), 1);
    EXPECT_EQ(wayfix_framework_update_beacon_scan2("A", -60, nullptr, 1.0, 0), 1);
    EXPECT_EQ(wayfix_framework_dispatch_inputs(2, 1, nullptr, 10, 0), 1);
    EXPECT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, nullptr, 10), 1);
    // A pointer the call only stores is accepted: a null listener is skipped.
    EXPECT_EQ(wayfix_framework_push_localization_updated_listener(nullptr), 0);
    Publish("");
    EXPECT_EQ(wayfix_framework_pop_localization_updated_listener(), 0);
    // Sighting bytes are read only when there are some.
    EXPECT_EQ(wayfix_framework_update_beacon_scan(nullptr, -60, nullptr, 0, 1.0, 2), 0);
    EXPECT_EQ(wayfix_framework_end_update_beacon_scan(), 0);
}

namespace {

// A host listener that tries to end the engine from inside its callback.
class EndingListener : public ILocalizationEventsListener {
public:
    void OnLocalizationUpdated(const LocalizationEventArgs&) override
    {
        ++calls;
        shutdownResult = wayfix_framework_shutdown();
        finalizeResult = wayfix_framework_finalize();
    }
    int calls = 0;
    int shutdownResult = -1;
    int finalizeResult = -1;
};

} // namespace

TEST_F(FrameworkExportsTest, ShutdownAndFinalizeFromALocalizationListenerAreRefused)
{
    LocationConfig* config = Singleton<LocationConfig>::Instance();
    const int32_t lostLimit = config->LOCATION_TIMEOUT_INTERVAL;
    struct Case {
        const char* what;
        bool lost;  // a lost limit already passed: the update re-sends instead of publishing
    };
    const Case cases[] = {{"publication", false}, {"lost re-send", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndingListener listener;
        ASSERT_EQ(wayfix_framework_push_localization_updated_listener(&listener), 0);
        config->LOCATION_TIMEOUT_INTERVAL = c.lost ? -1 : lostLimit;
        Publish("");
        config->LOCATION_TIMEOUT_INTERVAL = lostLimit;
        ASSERT_NE(ExportedFramework(), nullptr);
        EXPECT_EQ(ExportedFramework()->GetEngineState() == LocationStateLost, c.lost);
        EXPECT_EQ(listener.calls, 1);
        EXPECT_EQ(listener.shutdownResult, 1);
        EXPECT_EQ(listener.finalizeResult, 1);

        // Outside the delivery both go through.
        EXPECT_EQ(wayfix_framework_pop_localization_updated_listener(), 0);
        EXPECT_EQ(wayfix_framework_shutdown(), 0);
        EXPECT_EQ(wayfix_framework_finalize(), 0);
        EXPECT_EQ(ExportedFramework(), nullptr);
        ASSERT_EQ(wayfix_framework_initialize(), 0);
        m_state = ExportedFramework()->GetCurrentTargetState();
    }
}
