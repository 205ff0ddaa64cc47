/*
 * Pins the exact JSON text made for a check point result. Build joins the parts into one object
 * whose optional members drop out when null, and Escape makes a value fit inside a JSON string;
 * the last check runs both together.
 */
#include "LocationEngine/CheckPoint/Wayfix_CheckPointResultText.h"

#include <gtest/gtest.h>

#include <string>

using tarvo::CheckPointResultText;

TEST(CheckPointResultTextTest, MembersInOrderWithoutSpaces)
{
    const std::string stable = "C";
    // An empty location drops the underscore too, giving A and not A_; a null algorithm or stable
    // drops its whole member.
    struct Case {
        const char* location;
        const char* algorithm;
        const std::string* stable;
        const char* text;
    } cases[] = {
        {"B", nullptr, nullptr, "{\"cp\":\"A_B\",\"label\":\"1#2\"}"},
        {"", nullptr, nullptr, "{\"cp\":\"A\",\"label\":\"1#2\"}"},
        {"B", "ble_cp_tri", nullptr, "{\"cp\":\"A_B\",\"algr\":\"ble_cp_tri\",\"label\":\"1#2\"}"},
        {"B", "ble_cp", &stable, "{\"cp\":\"A_B\",\"algr\":\"ble_cp\",\"label\":\"1#2\",\"stable\":\"C\"}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, CheckPointResultText::Build("A", c.location, c.algorithm, "1#2", c.stable));
    }
    EXPECT_EQ("{\"cp\":\"\",\"label\":\"\"}", CheckPointResultText::Build("", "", nullptr, "", nullptr));
}

// Values come from the building's files: a quote there must not break the
// host's JSON, while ordinary values stay byte for byte.
TEST(CheckPointResultTextTest, BuildingValuesAreEscaped)
{
    // The umlaut literal is split before the d, since d is a hex digit and would be read as part
    // of \xbc.
    struct Case {
        std::string raw;
        const char* escaped;
    } cases[] = {
        {"Gate \"A\"", "Gate \\\"A\\\""},
        {"C:\\door", "C:\\\\door"},
        {"a\nb\tc\rd\be\ff", "a\\nb\\tc\\rd\\be\\ff"},
        {std::string("x\x01y\x1f", 4), "x\\u0001y\\u001f"},
        {"Ausgang S\xc3\xbc" "d / 1#2", "Ausgang S\xc3\xbc" "d / 1#2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.escaped, CheckPointResultText::Escape(c.raw)) << c.raw;
    }
    EXPECT_EQ("{\"cp\":\"a\\\"b_c\\\\\",\"label\":\"\\\"\"}", CheckPointResultText::Build("a\"b", "c\\", nullptr, "\"", nullptr));
}
