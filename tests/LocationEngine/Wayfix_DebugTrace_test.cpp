/*
 * Checks what reaches the Android log by installing a sink that records lines instead. The fixture
 * empties the record and attaches the sink before each test, then detaches it afterwards so later
 * tests are not captured.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_DebugTrace.h"
#include "Utility/TarvoUtility_OS.h"
#include "platform/sitepos_android_log.h"

namespace {

struct Line {
    int prio;
    std::string tag;
    std::string text;
};

// Global because the sink is a plain function without a context argument.
std::vector<Line> g_lines;

void Capture(int prio, const char* tag, const char* text)
{
    g_lines.push_back({prio, tag, text});
}

class DebugTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_lines.clear();
        sitepos_log_set_sink(Capture);
    }
    void TearDown() override { sitepos_log_set_sink(nullptr); }
};

} // namespace

TEST_F(DebugTraceTest, WritesInfoLinesTaggedAndroid)
{
    DebugTrace("LocationCheckPoint:%d", 3);
    DebugTrace("lon:%lf , lat:%lf", 1.5, -2.25);
    // Long enough to show truncation by a smaller fixed-size formatting buffer.
    std::string big(3000, 'z');
    DebugTrace("%s", big.c_str());
    DebugTrace(nullptr);
    // Four calls give three lines, since the null format writes nothing.
    ASSERT_EQ(g_lines.size(), 3u);
    for (const Line& line : g_lines) {
        EXPECT_EQ(line.prio, ANDROID_LOG_INFO);
        EXPECT_EQ(line.tag, "ANDROID");
    }
    EXPECT_EQ(g_lines[0].text, "LocationCheckPoint:3");
    EXPECT_EQ(g_lines[1].text, "lon:1.500000 , lat:-2.250000");
    EXPECT_EQ(g_lines[2].text, big);
}

TEST_F(DebugTraceTest, TV3DTraceWritesNothing)
{
    std::string big(3000, 'z');
    tarvo::TV3DTrace("%s %d", big.c_str(), 1);
    EXPECT_TRUE(g_lines.empty());
}
