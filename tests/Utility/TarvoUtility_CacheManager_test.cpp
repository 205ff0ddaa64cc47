/*
 * Checks that a cache handler without a store refuses every call and leaves its outputs alone, and
 * that a manager keeps its settings while it yields no handler.
 */
#include <gtest/gtest.h>

#include <string>

#include "Utility/TarvoUtility_CacheManager.h"

using tarvo::CacheHandler;
using tarvo::CacheManager;

// A handler opens no store, so it never succeeds and touches nothing.
TEST(CacheHandlerTest, WithoutStoresNothingIsReadOrWritten)
{
    CacheHandler handler(400);
    std::string dir = "/cache/";
    EXPECT_EQ(handler.Open(dir, true), -1);
    // Open appends "tarvo3d" to the directory as given, so the caller must supply the trailing
    // slash. The path is kept even though Open failed.
    EXPECT_EQ(handler.GetCachePath(), "/cache/tarvo3d");
    EXPECT_EQ(handler.Open(dir, false), -1);  // still no store

    unsigned char byte = 7;
    unsigned char* data = &byte;
    // The odd size and the address of byte make a write to either out-parameter visible after the
    // failed read.
    int size = 5;
    EXPECT_EQ(handler.Read("a.bin", data, size), -1);
    EXPECT_EQ(data, &byte);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(handler.Write("a.bin", &byte, 1), -1);
    handler.Close();
}

TEST(CacheManagerTest, SettingsAndNoHandlerEver)
{
    CacheManager manager("/cache/");
    EXPECT_FALSE(manager.GetCacheEnable());
    EXPECT_EQ(manager.GetCachePath(), "/cache/");
    manager.SetCacheEnable(true);
    EXPECT_TRUE(manager.GetCacheEnable());
    std::string other = "/other/";
    manager.SetCachePath(other);
    EXPECT_EQ(manager.GetCachePath(), "/other/");
    manager.setCacheSize(1);
    manager.MoveTo(other);
    EXPECT_EQ(manager.GetCachePath(), "/other/");

    // Opening fails every time, and every call tries again.
    EXPECT_EQ(manager.GetCacheFileSystem(), nullptr);
    EXPECT_EQ(manager.GetCacheFileSystem(), nullptr);
    manager.CloseAllCache();

    // A null path has to become an empty string.
    CacheManager unnamed(nullptr);
    EXPECT_EQ(unnamed.GetCachePath(), "");
}
