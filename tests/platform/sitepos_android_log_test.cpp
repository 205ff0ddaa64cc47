#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sitepos_android_log.h"

namespace {

struct Line {
    int prio;
    std::string tag;
    std::string text;
};

// A sink gets no context pointer, so captured lines must live in a global.
std::vector<Line> g_lines;

void Capture(int prio, const char* tag, const char* text)
{
    g_lines.push_back({prio, tag, text});
}

class AndroidLogTest : public ::testing::Test {
protected:
    void SetUp() override { g_lines.clear(); }
    void TearDown() override { sitepos_log_set_sink(nullptr); }
};

} // namespace

TEST_F(AndroidLogTest, SinkReceivesFormattedLines)
{
    sitepos_log_set_sink(Capture);
    // The result is the formatted length: "a=3 b=x" has 7 characters.
    EXPECT_EQ(__android_log_print(ANDROID_LOG_WARN, "Tag", "a=%d b=%s", 3, "x"), 7);
    std::string longText(5000, 'k');  // no fixed-size buffer cuts it
    // The null tag must arrive as "", because Capture builds a std::string from it.
    __android_log_print(ANDROID_LOG_INFO, nullptr, "%s!", longText.c_str());
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0].prio, ANDROID_LOG_WARN);
    EXPECT_EQ(g_lines[0].tag, "Tag");
    EXPECT_EQ(g_lines[0].text, "a=3 b=x");
    EXPECT_EQ(g_lines[1].tag, "");
    EXPECT_EQ(g_lines[1].text, longText + "!");
    // A null format returns a negative value and must not reach the sink.
    EXPECT_LT(__android_log_print(ANDROID_LOG_INFO, "Tag", nullptr), 0);
    EXPECT_EQ(g_lines.size(), 2u);
}

TEST_F(AndroidLogTest, WithoutSinkLinesGoToStderr)
{
    sitepos_log_set_sink(Capture);
    sitepos_log_set_sink(nullptr);
    ::testing::internal::CaptureStderr();
    __android_log_print(ANDROID_LOG_INFO, "ANDROID", "value %d", 42);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ANDROID: value 42\n");
    EXPECT_TRUE(g_lines.empty());
}

TEST_F(AndroidLogTest, PriorityValues)
{
    EXPECT_EQ(ANDROID_LOG_VERBOSE, 2);
    EXPECT_EQ(ANDROID_LOG_DEBUG, 3);
    EXPECT_EQ(ANDROID_LOG_INFO, 4);
    EXPECT_EQ(ANDROID_LOG_WARN, 5);
    EXPECT_EQ(ANDROID_LOG_ERROR, 6);
}
