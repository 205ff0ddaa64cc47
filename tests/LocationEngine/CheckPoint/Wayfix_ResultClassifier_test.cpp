/*
 * Checks that a tally of strings prints each value's share of all additions, ordered by value and
 * not by arrival.
 */
#include "LocationEngine/CheckPoint/Wayfix_ResultClassifier.h"

#include <gtest/gtest.h>

#include <string>

using tarvo::ResultClassifier;

TEST(ResultClassifierTest, SharesInValueOrder)
{
    ResultClassifier tally;
    EXPECT_EQ("{}", tally.output());

    std::string a = "a";
    std::string b = "b";
    tally.add(b);
    EXPECT_EQ("{{\"b\":1.000000}}", tally.output());  // one entry, no comma
    tally.add(a);
    tally.add(b);
    tally.add(b);
    // One a and three b: 1/4 and 3/4, the a first although b was added first.
    EXPECT_EQ("{{\"a\":0.250000},{\"b\":0.750000}}", tally.output());
    EXPECT_EQ(4, tally.Total());

    tally.clear();
    EXPECT_EQ("{}", tally.output());
    EXPECT_TRUE(tally.Counts().empty());
    tally.add(a);
    EXPECT_EQ("{{\"a\":1.000000}}", tally.output());
}
