#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sitepos_asset_manager.h"
#include "support/FifoGuard.h"

namespace {

namespace fs = std::filesystem;

class AssetManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/sitepos_assets_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        root = made;
        Write("a.txt", "0123456789");
        Write("sub/b.txt", "bee");
        Write("sub/.hidden..name", "dots");
        fs::create_directories(root + "/folder");
        ASSERT_TRUE(sitepos_test::MakeFifo(root + "/fifo.json"));
        fs::create_symlink("/dev/null", root + "/device.json");
        std::ofstream(fs::path(root).parent_path() / (fs::path(root).filename().string() + "_outside.txt")) << "x";
        sitepos_asset_set_root(root.c_str());
        manager = AAssetManager_fromJava(nullptr, reinterpret_cast<jobject>(&javaObject));
        ASSERT_NE(manager, nullptr);
    }

    void TearDown() override
    {
        sitepos_asset_set_root(nullptr);
        std::error_code ignored;
        fs::remove(root + "_outside.txt", ignored);
        fs::remove_all(root, ignored);
    }

    void Write(const std::string& name, const std::string& bytes)
    {
        fs::create_directories(fs::path(root + "/" + name).parent_path());
        std::ofstream(root + "/" + name, std::ios::binary) << bytes;
    }

    std::string root;
    int javaObject = 0;
    AAssetManager* manager = nullptr;
};

TEST_F(AssetManagerTest, ManagerComesFromAnyJavaObject)
{
    EXPECT_EQ(AAssetManager_fromJava(nullptr, nullptr), nullptr);
    int other = 0;
    EXPECT_EQ(AAssetManager_fromJava(nullptr, reinterpret_cast<jobject>(&other)), manager);
}

TEST_F(AssetManagerTest, ReadsInPiecesUntilTheEnd)
{
    AAsset* asset = AAssetManager_open(manager, "a.txt", AASSET_MODE_BUFFER);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(AAsset_getLength(asset), 10);
    char buffer[16] = {};
    EXPECT_EQ(AAsset_read(asset, buffer, 4), 4);
    // Asks for 12 bytes with 6 left and gets 6. The next read returns 0 and must leave the buffer
    // alone, since its contents are compared afterwards.
    EXPECT_EQ(AAsset_read(asset, buffer + 4, sizeof buffer - 4), 6);
    EXPECT_EQ(AAsset_read(asset, buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    AAsset_close(asset);
}

TEST_F(AssetManagerTest, OpensOnlyFilesInsideTheRoot)
{
    const std::string outside = "../" + fs::path(root).filename().string() + "_outside.txt";
    struct Case {
        const char* name;
        bool opens;
    };
    const Case cases[] = {
        {"sub/b.txt", true},
        {"sub/.hidden..name", true},
        {"missing.txt", false},
        {"folder", false},
        {"fifo.json", false},
        {"device.json", false},
        {"", false},
        {outside.c_str(), false},
        {"sub/../../x", false},
        {"/etc/hostname", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AAsset* asset = nullptr;
        EXPECT_TRUE(sitepos_test::ReturnsWithoutAWriter(
            root + "/fifo.json", [&] { asset = AAssetManager_open(manager, c.name, AASSET_MODE_BUFFER); }));
        EXPECT_EQ(asset != nullptr, c.opens);
        AAsset_close(asset);
    }
}

TEST_F(AssetManagerTest, NothingOpensWithoutManagerRootOrName)
{
    EXPECT_EQ(AAssetManager_open(nullptr, "a.txt", AASSET_MODE_BUFFER), nullptr);
    EXPECT_EQ(AAssetManager_open(manager, nullptr, AASSET_MODE_BUFFER), nullptr);
    sitepos_asset_set_root(nullptr);
    EXPECT_EQ(AAssetManager_open(manager, "a.txt", AASSET_MODE_BUFFER), nullptr);
}

} // namespace
