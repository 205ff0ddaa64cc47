#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"
#include "Utility/TarvoUtility_FileLoader.h"
#include "Utility/TarvoUtility_PathHelper.h"

using tarvo::DataBlock;
using tarvo::PathHelper;

namespace {

namespace fs = std::filesystem;

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running; with an empty path, names
        // such as "/a/b" would point at the root of the file system.
        ASSERT_FALSE(m_folder.Path().empty());
        m_dir = m_folder.Path();
    }
    std::string Touch(const std::string& name) { return m_folder.Write(name, "x"); }

    sitepos_test::ScratchFolder m_folder{"path"};
    std::string m_dir;
};

TEST(PathHelperTest, PathTexts)
{
    std::string data = "data";
    PathHelper::PatchPathString(data);
    EXPECT_EQ(data, "data\\");
    // Either kind of slash counts as a proper ending, and an empty text stays empty instead of
    // turning into a lone separator.
    for (std::string unchanged : {std::string("data/"), std::string("data\\"), std::string()}) {
        std::string before = unchanged;
        PathHelper::PatchPathString(unchanged);
        EXPECT_EQ(unchanged, before);
    }

    struct Case {
        const char* path;
        const char* directory;
        const char* file;
        const char* ext;
        const char* withoutExt;
        const char* nameWithoutExt;
    };
    // Directory and file name split at the last forward slash only, so "a/b\c" gives "a/" and
    // "b\c"; without one, both return the whole text. The extension starts after the last dot,
    // even when that dot belongs to a folder: "dir.d/file" gives "d/file". A dot in first place
    // does not count, so ".profile" has no extension, but "dir/.hidden" has "hidden". With no
    // extension, both of the without-extension results are empty.
    const Case cases[] = {
        {"a\\b/c.txt", "a\\b/", "c.txt", "txt", "a\\b/c", "c"},
        {"c.txt", "c.txt", "c.txt", "txt", "c", "c"},
        {"a/b\\c", "a/", "b\\c", "", "", ""},
        {"x.tar.gz", "x.tar.gz", "x.tar.gz", "gz", "x.tar", "x.tar"},
        {".profile", ".profile", ".profile", "", "", ""},
        {"readme", "readme", "readme", "", "", ""},
        {"dir.d/file", "dir.d/", "file", "d/file", "dir", ""},
        {"dir/.hidden", "dir/", ".hidden", "hidden", "dir/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathHelper::GetDirectoryName(c.path), c.directory);
        EXPECT_EQ(PathHelper::GetFileName(c.path), c.file);
        EXPECT_EQ(PathHelper::GetFileExt(c.path), c.ext);
        EXPECT_EQ(PathHelper::GetPathWithoutExt(c.path), c.withoutExt);
        EXPECT_EQ(PathHelper::GetFileNameWithoutExt(c.path), c.nameWithoutExt);
    }
    EXPECT_EQ(PathHelper::GetDirectoryName(nullptr), "");
    EXPECT_EQ(PathHelper::GetFileExt(nullptr), "");

    EXPECT_EQ(PathHelper::TrimStart("file:///sdcard/a", "file://"), "/sdcard/a");
    // The prefix is removed only at the very start of the text.
    EXPECT_EQ(PathHelper::TrimStart("x file:///sdcard/a", "file://"), "x file:///sdcard/a");
    EXPECT_EQ(PathHelper::GetAbsolutePath("b/c.json", "file:///sdcard/maps/a.json"), "/sdcard/maps/b/c.json");
    EXPECT_EQ(PathHelper::GetRelativePath("file:///sdcard/maps/b/c.json", "/sdcard/maps/a.json"), "b/c.json");
    // A path outside the folder of the base comes back unchanged.
    EXPECT_EQ(PathHelper::GetRelativePath("/other/c.json", "/sdcard/maps/a.json"), "/other/c.json");
}

TEST(PathHelperTest, LinkProtocols)
{
    struct Case {
        const char* url;
        int protocol;
        const char* linkFile;
        const char* fileName;
    };
    const Case cases[] = {
        {"ads://h/x", 5, "ads://h/x", "ads://h/x"},
        {"root://x", 2, "root://x", "root://x"},
        {"http://h/x", 4, "http://h/x", ""},
        {"pkg://p?id=7", 6, "pkg://p", "7"},
        {"pkgs://x", 7, "pkgs://x", "pkgs://x"},
        {"adb://db?id=42", 3, "adb://db", "42"},
        {"adb://db", 3, "adb://db", "adb://db"},
        {"ldb://l?id=1", 8, "ldb://l", "1"},
        {"sdb://s?id=2", 9, "sdb://s", "2"},
        {"file:///a.bin", 1, "file:///a.bin", ""},
        {"PKG://x", 4, "PKG://x", ""},
        {"ftp://x", 4, "ftp://x", ""},
        {"/sdcard/a", 0, "/sdcard/a", "/sdcard/a"},
        {":\\x", 4, ":\\x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PathHelper::GetLinkProtocol(c.url), c.protocol);
        EXPECT_EQ(PathHelper::ParseLinkFile(c.url), c.linkFile);
        EXPECT_EQ(PathHelper::ParseFileName(c.url), c.fileName);
    }
    EXPECT_EQ(PathHelper::GetLinkProtocol(nullptr), 0);

    struct RestCase {
        const char* url;
        const char* rest;
    };
    const RestCase rests[] = {
        {"file:///sdcard/a", "/sdcard/a"},
        {"adb://db?id=1", "/db?id=1"},
        {"http://h/x", "http://h/x"},
        {"ads://h/x", "unchanged"},
    };
    for (const RestCase& c : rests) {
        SCOPED_TRACE(c.url);
        std::string rest = "unchanged";
        int protocol = -1;
        PathHelper::GetLinkProtocol(c.url, rest, protocol);
        // Both overloads have to agree on the protocol.
        EXPECT_EQ(protocol, PathHelper::GetLinkProtocol(c.url));
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(PathHelperTest, AssemblePathAppendsTheBlocksValue)
{
    // In hex the value has 13 digits. The folder form writes it as it is, after three short
    // levels, while the id form pads it to 16 digits with leading zeros.
    const DataBlock block(0x30A0B0C010203LL);
    struct Case {
        const char* url;
        std::string plain;
        std::string layered;
    };
    // A layer name matters in two rows only: ads gains "lyr=L1" ahead of the id, and http gets the
    // folder form, where without a layer it stays untouched. The adb and sdb rows open the query
    // with "?" themselves, while ads appends with "&" to an address that already ends in one.
    const Case cases[] = {
        {"file:///t/", "file:///t/3/a1/b2/30a0b0c010203", "file:///t/3/a1/b2/30a0b0c010203"},
        {"ads://h/q?", "ads://h/q?&id=00030a0b0c010203", "ads://h/q?&lyr=L1&id=00030a0b0c010203"},
        {"adb://db", "adb://db?id=00030a0b0c010203", "adb://db?id=00030a0b0c010203"},
        {"sdb://db", "sdb://db?id=00030a0b0c010203", "sdb://db?id=00030a0b0c010203"},
        {"http://h/", "http://h/", "http://h/3/a1/b2/30a0b0c010203"},
        {"root://r", "root://r", "root://r"},
        {"/plain", "/plain", "/plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PathHelper::AssemblePath(c.url, block), c.plain);
        EXPECT_EQ(PathHelper::AssemblePath(c.url, "L1", block), c.layered);
    }
    // A null layer gives the same text as the call without a layer.
    EXPECT_EQ(PathHelper::AssemblePath("ads://h/q?", nullptr, block), "ads://h/q?&id=00030a0b0c010203");
    // A block shorter than the value is read as far as it goes.
    EXPECT_EQ(PathHelper::AssemblePath("adb://db", DataBlock("A")), "adb://db?id=0000000000000041");
    // An empty block reads as zero and is still written with all 16 digits.
    EXPECT_EQ(PathHelper::AssemblePath("adb://db", DataBlock()), "adb://db?id=0000000000000000");
}

TEST_F(ScratchDir, CreateDirectoryMakesEveryParent)
{
    const std::string target = m_dir + "/a/b/c.txt";
    // The scratch folder itself already exists, so the first levels fail.
    EXPECT_FALSE(PathHelper::CreateDirectory(target.c_str()));
    // Missing levels are still made when the result is false. The last part of the path is taken
    // as a file name, so no c.txt appears.
    EXPECT_TRUE(fs::is_directory(m_dir + "/a/b"));
    EXPECT_FALSE(fs::exists(target));

    // The working directory belongs to the whole process, so it is saved here and put back before
    // the test ends.
    const fs::path previous = fs::current_path();
    fs::current_path(m_dir);
    // Both kinds of slash separate levels. Starting from a relative path, each level is new, and
    // only then is the result true.
    EXPECT_TRUE(PathHelper::CreateDirectory("x\\y/z.txt"));
    EXPECT_TRUE(fs::is_directory("x/y"));
    EXPECT_FALSE(PathHelper::CreateDirectory("x\\y/z.txt"));  // both levels exist now
    EXPECT_TRUE(PathHelper::CreateDirectory("x/y"));  // an existing path is left as it is
    EXPECT_TRUE(PathHelper::CreateDirectory("p/q/r.txt"));
    EXPECT_TRUE(fs::is_directory("p/q"));
    // Removes q but leaves p, which sets up the mixed case of one existing and one missing level.
    fs::remove_all("p/q");
    EXPECT_FALSE(PathHelper::CreateDirectory("p/q/r.txt"));  // p already existed
    EXPECT_TRUE(fs::is_directory("p/q"));
    fs::current_path(previous);
    EXPECT_FALSE(PathHelper::CreateDirectory(nullptr));
}

TEST_F(ScratchDir, FileCallsAndListings)
{
    const std::string a = Touch("a.txt");
    Touch("b.json");
    Touch("c.txt");
    Touch("xt");
    EXPECT_TRUE(PathHelper::PathFileExists(a.c_str()));
    EXPECT_TRUE(PathHelper::PathIsDirectory(m_dir.c_str()));
    EXPECT_TRUE(PathHelper::PathIsRelative("/absolute/too"));
    EXPECT_FALSE(PathHelper::CopyFile(a.c_str(), (m_dir + "/copy").c_str(), false));
    EXPECT_FALSE(PathHelper::RenameFile(a.c_str(), nullptr));
    EXPECT_FALSE(PathHelper::PathFileExists(nullptr));

    const std::string dir = m_dir + "/";
    std::vector<std::string> txt;
    EXPECT_TRUE(PathHelper::GetFiles(dir.c_str(), "txt", txt));
    std::sort(txt.begin(), txt.end());
    EXPECT_EQ(txt, (std::vector<std::string>{dir + "a.txt", dir + "c.txt"}));

    std::vector<std::string> endings;
    EXPECT_TRUE(PathHelper::GetFilesRecursively(dir.c_str(), "son", endings));
    EXPECT_EQ(endings, (std::vector<std::string>{dir + "b.json"}));
    // A folder named without its separator, or with '\\' ones, lists paths
    // that open here.
    for (const std::string& named : {m_dir, m_dir + "\\"}) {
        SCOPED_TRACE(named);
        std::vector<std::string> listed;
        EXPECT_TRUE(PathHelper::GetFilesRecursively(named.c_str(), "son", listed));
        ASSERT_EQ(listed, (std::vector<std::string>{dir + "b.json"}));
        unsigned char* data = nullptr;
        int size = 0;
        EXPECT_EQ(TVO_GetDataFromLocal(listed[0].c_str(), data, size), 0);
        EXPECT_EQ(size, 1);
        delete[] data;
    }
    std::vector<std::string> none;
    EXPECT_TRUE(PathHelper::GetFiles((m_dir + "/missing/").c_str(), "txt", none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(PathHelper::GetFiles(nullptr, "txt", none));
    EXPECT_FALSE(PathHelper::GetFilesRecursively(dir.c_str(), nullptr, none));

    // The entries go; the folder stays (the OS layer never removes one), so the result is false.
    EXPECT_FALSE(PathHelper::DeleteDirectory(m_dir.c_str()));
    EXPECT_TRUE(fs::is_empty(m_dir));
    EXPECT_TRUE(PathHelper::RenameFile((m_dir).c_str(), (m_dir + "_moved").c_str()));
    EXPECT_TRUE(PathHelper::RenameFile((m_dir + "_moved").c_str(), m_dir.c_str()));
}

} // namespace
