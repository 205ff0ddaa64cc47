/*
 * Exercises the path from an address to its bytes: a URL is parsed into a link, a manager turns
 * the link into a reference-counted store, and a loader reads through that store. Files come from
 * a scratch folder and HTTP replies from a local server, so the tests check real reads, writes and
 * request lines. Fixtures build on each other: one supplies the folder and restores the working
 * directory, the next adds the server and the link manager. Stores are given back with Release,
 * while buffers from ReadFile are freed by the caller with delete[]. Canned replies must be queued
 * before the load that consumes them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/LocalHttpServer.h"
#include "support/ScratchFolder.h"
#include "Utility/TarvoUtility_CacheManager.h"
#include "Utility/TarvoUtility_DataAccess.h"
#include "Utility/TarvoUtility_PathHelper.h"

using namespace tarvo;
using sitepos_test::LocalHttpServer;

namespace {

namespace fs = std::filesystem;

// The declared length has to match the body: "payload" is 7 bytes.
const char kOk7[] = "HTTP/1.0 200 OK\r\nContent-Length: 7\r\n\r\npayload";
// Has no body; loads answered with it are expected to return code 2, the same as for a missing
// file.
const char kRefused[] = "HTTP/1.0 400 Bad Request\r\n\r\n";

std::string Read(const std::string& path)
{
    // Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty
    // string, so a comparison with non-empty content still fails.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The request line of a recorded request.
std::string RequestLine(const std::string& request)
{
    // Without a line break find gives npos and the whole text is returned, which shows up in the
    // failed comparison.
    return request.substr(0, request.find("\r\n"));
}

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        m_dir = m_folder.Path();
        // The working directory belongs to the whole process, and a test may change it to reach
        // files by relative path. It is saved here and put back in TearDown, which runs before
        // m_folder is destroyed, so neither later tests nor the folder's end see the change.
        m_previous = fs::current_path();
    }
    void TearDown() override { fs::current_path(m_previous); }
    std::string Write(const std::string& name, const std::string& bytes) { return m_folder.Write(name, bytes); }

    sitepos_test::ScratchFolder m_folder{"access"};
    std::string m_dir;
    fs::path m_previous;
};

// Counts its own destruction.
class Counted : public ThreadSafeSharedObject {
public:
    // The counter belongs to the test and must outlive the object, since the destructor writes
    // through the pointer.
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++*m_destroyed; }
    int* m_destroyed;
};

TEST(ThreadSafeSharedObjectTest, CountsAndDestroysAtZero)
{
    int destroyed = 0;
    // A new object already counts its creator, so the count runs 1, 2, 1, 0 and the last Release
    // destroys it. That is why it is made with new, is never deleted here, and is not touched
    // after the count reaches 0; the outcome is read from the test's own counter.
    Counted* object = new Counted(&destroyed);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(DataLinkTest, ProtocolsAndParsedLinks)
{
    struct Case {
        const char* url;
        int protocol;
        const char* kind;  // "" when no link is made
        const char* linkKey;
        const char* loadName;
        bool cacheLink;
    };
    const Case cases[] = {
        {"/sdcard/a.json", 1, "local", "", "/sdcard/a.json", false},
        {"file:///sdcard/a.json", 1, "local", "", "/sdcard/a.json", false},
        {"pkg://x", 1, "local", "", "pkg://x", false},
        {"root://x", 2, "local", "", "root://x", false},
        {"http://h:81/dir/f.bin", 4, "http", "http://h:81/", "dir/f.bin", true},
        {"http://h", 4, "http", "", "", true},
        {"ads://h/f", 5, "ads", "ads://h/", "f", true},
        {"adb://db?id=1", 3, "", "", "", false},
        {"ldb://x", 8, "", "", "", false},
        {"sdb://x", 9, "", "", "", false},
        {"pkgs://x", 7, "", "", "", false},
        {"HTTP://h/x", 1, "local", "", "HTTP://h/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(TarvoData_GetLinkProtocol(c.url), c.protocol);
        // The parser hands over a new link that the caller owns.
        std::unique_ptr<DataLink> link(TarvoDataParseUrl(c.url));
        const std::string kind = c.kind;
        if (kind.empty()) {
            // Addresses with a recognised protocol can still have no link; the checks below would
            // dereference null, so the case ends here.
            EXPECT_EQ(link, nullptr);
            continue;
        }
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->m_protocol, c.protocol);
        EXPECT_EQ(link->m_url, c.url);
        EXPECT_STREQ(link->GetLinkKey(), c.linkKey);
        EXPECT_STREQ(link->GetLoadName(), c.loadName);
        EXPECT_EQ(link->GetIsCacheLink(), c.cacheLink);
        // An HTTP link must fail both casts, which tells it apart from the local and ADS classes.
        EXPECT_EQ(dynamic_cast<DataLinkLocal*>(link.get()) != nullptr, kind == "local");
        EXPECT_EQ(dynamic_cast<DataLinkADS*>(link.get()) != nullptr, kind == "ads");
    }
    EXPECT_EQ(TarvoDataParseUrl(nullptr), nullptr);
}

TEST(DataLinkTest, DatabaseAddressesSplitButMakeNoStore)
{
    struct Case {
        const char* url;
        const char* linkKey;
        const char* database;
        const char* loadName;
    };
    const Case cases[] = {
        {"adb://db?id=1", "adb://db?", "db", "1"},
        {"adb://maps/x?v=2?id=9", "adb://maps/x?", "maps/x", "9"},
        {"adb://db", "", "", ""},
        {"adb://db?v=1", "", "", ""},
        {"ldb://db?id=1", "", "", ""},  // an ADB link only parses "adb://"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        DataLinkADB link;
        link.ParseUrl(c.url);
        EXPECT_STREQ(link.GetLinkKey(), c.linkKey);
        EXPECT_EQ(link.m_database_name, c.database);
        EXPECT_STREQ(link.GetLoadName(), c.loadName);
        EXPECT_FALSE(link.GetIsCacheLink());
        EXPECT_EQ(link.CreateFileSystem(), nullptr);
    }
    DataLinkLDB ldb;
    ldb.ParseUrl("ldb://l?id=3");
    EXPECT_STREQ(ldb.GetLoadName(), "3");
    DataLinkSDB sdb;
    sdb.ParseUrl("sdb://s?id=4");
    EXPECT_EQ(sdb.m_database_name, "s");
}

TEST(LinkCahceTest, OrdersByWholeThreadIdThenKey)
{
    // Thread ids that differ only above bit 31 are different threads.
    LinkCahce low("http://b/", 0x100000005ull);
    // Both ids are 5 in their low 32 bits, and the keys sort the opposite way. If the id were cut
    // to 32 bits the two would tie, the keys would decide, and low < high would turn false.
    LinkCahce high("http://a/", 0x200000005ull);
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    EXPECT_TRUE(LinkCahce("http://a/", 7) < LinkCahce("http://b/", 7));
    // An entry must not sort before itself, as ordered containers require of their comparison.
    EXPECT_FALSE(LinkCahce("http://a/", 7) < LinkCahce("http://a/", 7));
    LinkCahce moved(std::move(low));
    EXPECT_EQ(moved.m_link_key, "http://b/");
    EXPECT_EQ(moved.m_thread, 0x100000005ull);
}

TEST(LinkManagerTest, SharesCacheStoresPerKeyAndMakesOthersPerCall)
{
    LinkManager manager;
    std::unique_ptr<DataLink> http(manager.CreateLink("http://h:81/dir/f.bin"));
    std::unique_ptr<DataLink> sameHost(manager.CreateLink("http://h:81/other"));
    std::unique_ptr<DataLink> otherHost(manager.CreateLink("http://g/x"));
    SmallFileSystem* first = manager.GetFileSystem(http.get());
    SmallFileSystem* second = manager.GetFileSystem(sameHost.get());
    SmallFileSystem* third = manager.GetFileSystem(otherHost.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
    EXPECT_EQ(first->GetRefCount(), 3);  // the table's and two callers'
    EXPECT_EQ(manager.m_links.size(), 2u);
    HttpFileSystem* store = dynamic_cast<HttpFileSystem*>(first);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->m_desc.host, "h");
    EXPECT_EQ(store->m_desc.port, 81);
    first->Release();
    second->Release();
    third->Release();
    // Reading the count after both callers have released is valid only because the table still
    // holds its reference.
    EXPECT_EQ(first->GetRefCount(), 1);

    // Without a '/' after the host no store can be made, and nothing is recorded.
    std::unique_ptr<DataLink> bare(manager.CreateLink("http://h"));
    EXPECT_EQ(manager.GetFileSystem(bare.get()), nullptr);
    EXPECT_EQ(manager.m_links.size(), 2u);

    std::unique_ptr<DataLink> local(manager.CreateLink("/sdcard/a"));
    SmallFileSystem* a = manager.GetFileSystem(local.get());
    SmallFileSystem* b = manager.GetFileSystem(local.get());
    ASSERT_NE(a, nullptr);
    // A local link is not a cache link, so each call makes a separate store that the table does
    // not record. The caller holds its only reference, and the Release below ends it.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetRefCount(), 1);
    a->Release();
    b->Release();
    EXPECT_EQ(manager.m_links.size(), 2u);
    EXPECT_EQ(manager.GetFileSystem(nullptr), nullptr);

    manager.DestroyLink();
    EXPECT_TRUE(manager.m_links.empty());
}

TEST(HttpFileSystemTest, CreateAcceptsHttpAndAdsAddresses)
{
    HttpFileSystem store;
    EXPECT_EQ(store.m_desc.port, 80);
    EXPECT_FALSE(store.Create(nullptr, 0));
    EXPECT_FALSE(store.Create("ftp://h/", 0));
    EXPECT_TRUE(store.Create("http://h:8080/", 0));
    EXPECT_EQ(store.m_desc.port, 8080);
    EXPECT_TRUE(store.WriteFile("x", "y", 1));
    EXPECT_TRUE(store.IsFileExist("anything"));
    EXPECT_FALSE(store.RenameFile("x"));
    void* data = nullptr;
    EXPECT_EQ(store.ReadFile(nullptr, &data), 0u);
}

// A root given without its separator keeps PatchPathString's '\\' in m_root,
// yet every file lands and is read below the root, and the listing of the
// root hands out paths that load.
TEST_F(ScratchDir, StoreRootedAtAFolderWithoutItsSeparator)
{
    PlatformFileSystem store(m_dir.c_str());
    // The root is checked literally because the separator added here is a backslash, while the
    // files are then looked up with '/'.
    EXPECT_EQ(store.m_root, m_dir + "\\");
    const std::pair<const char*, const char*> files[] = {{"b.bin", "top"}, {"sub/a.bin", "nested"}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        ASSERT_TRUE(store.WriteFile(file.first, file.second, static_cast<unsigned>(std::strlen(file.second))));
        EXPECT_EQ(Read(m_dir + "/" + file.first), file.second);
        void* data = nullptr;
        ASSERT_EQ(store.ReadFile(file.first, &data), std::strlen(file.second));
        EXPECT_EQ(std::string(static_cast<char*>(data), std::strlen(file.second)), file.second);
        // ReadFile allocates the buffer and leaves it to the caller, who must free it with
        // delete[] as unsigned char.
        delete[] static_cast<unsigned char*>(data);
    }
    // Where a backslash is an ordinary character in file names, joining root and name unchanged
    // would create a file beside the folder, called after the folder plus "\b.bin". This shows
    // that none appeared.
    EXPECT_FALSE(fs::exists(m_dir + "\\b.bin"));

    std::vector<std::string> listed;
    ASSERT_TRUE(PathHelper::GetFiles(m_dir.c_str(), "bin", listed));
    // Only the top-level file is listed: sub/a.bin has the same extension but lies in a subfolder,
    // which the listing does not enter.
    ASSERT_EQ(listed, std::vector<std::string>{m_dir + "/b.bin"});
    // With an empty root the name is used as the full path, which suits the paths from the
    // listing.
    PlatformFileSystem plain("");
    void* data = nullptr;
    ASSERT_EQ(plain.ReadFile(listed[0].c_str(), &data), 3u);
    delete[] static_cast<unsigned char*>(data);

    // Existence and deletion still take the name as it is, without the root.
    EXPECT_FALSE(store.IsFileExist("b.bin"));
    EXPECT_TRUE(store.IsFileExist(listed[0].c_str()));
    EXPECT_TRUE(store.DeleteRecord(listed[0].c_str()));
    EXPECT_FALSE(fs::exists(listed[0]));
}

TEST_F(ScratchDir, PlatformFileSystemWritesAndReadsBelowItsRoot)
{
    PlatformFileSystem store((m_dir + "/").c_str());
    EXPECT_EQ(store.m_root, m_dir + "/");
    // Neither sub nor sub/dir exists yet, so the write has to create the folders on the way.
    EXPECT_TRUE(store.WriteFile("sub/dir/a.bin", "abc", 3));
    EXPECT_EQ(Read(m_dir + "/sub/dir/a.bin"), "abc");
    void* data = nullptr;
    ASSERT_EQ(store.ReadFile("sub/dir/a.bin", &data), 3u);
    EXPECT_EQ(std::string(static_cast<char*>(data), 3), "abc");
    delete[] static_cast<unsigned char*>(data);

    data = nullptr;
    EXPECT_EQ(store.ReadFile("missing.bin", &data), 0u);
    // A missing and an empty file look the same to the caller: size 0 and an untouched pointer,
    // hence nothing to free.
    EXPECT_EQ(data, nullptr);
    Write("empty.bin", "");
    EXPECT_EQ(store.ReadFile("empty.bin", &data), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(store.ReadFile("sub/dir/a.bin", nullptr), 0u);

    struct Refused {
        const char* name;
        const void* data;
        unsigned size;
    };
    const Refused refused[] = {{nullptr, "abc", 3}, {"b.bin", nullptr, 3}, {"b.bin", "abc", 0}};
    for (const Refused& r : refused) {
        EXPECT_FALSE(store.WriteFile(r.name, r.data, r.size));
    }
    // Arguments are refused before the file is opened, so a failed call leaves no empty file
    // behind.
    EXPECT_FALSE(fs::exists(m_dir + "/b.bin"));

    // Existence and deletion take the name as it is, without the root.
    const std::string full = m_dir + "/sub/dir/a.bin";
    EXPECT_FALSE(store.IsFileExist("sub/dir/a.bin"));
    EXPECT_TRUE(store.IsFileExist(full.c_str()));
    EXPECT_TRUE(store.DeleteRecord(full.c_str()));
    EXPECT_FALSE(fs::exists(full));
    EXPECT_TRUE(store.DeleteFile());
    EXPECT_FALSE(store.RenameFile("x"));
    EXPECT_EQ(store.GetFileSize(), 0);

    EXPECT_EQ(PlatformFileSystem("data").m_root, "data\\");
    EXPECT_EQ(PlatformFileSystem(nullptr).m_root, "");
}

// Sub-stores by the first character of the name, each a folder of its own.
class LetterStores : public DistributedFileSystem {
public:
    explicit LetterStores(const std::string& dir) : m_dir(dir) {}
    // Going through unsigned char keeps the key between 0 and 255; a plain char may be negative
    // and would widen to a huge key.
    unsigned long long GetFileKey(const char* name) override { return static_cast<unsigned char>(name[0]); }
    SmallFileSystem* CreateSubFileSystem(unsigned long long key) override
    {
        ++m_created;
        return new PlatformFileSystem((m_dir + "/" + static_cast<char>(key) + "/").c_str());
    }
    SmallFileSystem* OpenSubFileSystem(unsigned long long) override
    {
        ++m_opened;
        // Nothing can be reopened, so reading a letter that has not been written yet finds no
        // store. The counter proves that the base class did ask.
        return nullptr;
    }
    int64_t GetFileSize() override { return 0; }

    std::string m_dir;
    int m_created = 0;
    int m_opened = 0;
};

TEST_F(ScratchDir, DistributedStoreRoutesByKey)
{
    LetterStores stores(m_dir);
    void* data = nullptr;
    // A read may open a sub-store but must not create one, otherwise looking for a file would
    // leave folders behind.
    EXPECT_EQ(stores.ReadFile("apple", &data), 0u);  // nothing to open yet
    EXPECT_EQ(stores.m_opened, 1);
    EXPECT_FALSE(stores.IsFileExist("apple"));

    EXPECT_TRUE(stores.WriteFile("apple", "A", 1));
    EXPECT_TRUE(stores.WriteFile("avocado", "AV", 2));
    EXPECT_TRUE(stores.WriteFile("banana", "B", 1));
    // Three writes but two first letters: "apple" and "avocado" share the store for 'a', and
    // "banana" gets its own.
    EXPECT_EQ(stores.m_created, 2);
    EXPECT_EQ(stores.m_sub_file_systems.size(), 2u);
    EXPECT_EQ(Read(m_dir + "/a/avocado"), "AV");
    ASSERT_EQ(stores.ReadFile("avocado", &data), 2u);
    EXPECT_EQ(std::string(static_cast<char*>(data), 2), "AV");
    delete[] static_cast<unsigned char*>(data);
    EXPECT_FALSE(stores.WriteFile("cherry", nullptr, 1));
    // The null data is refused before routing, so no store is made for 'c'.
    EXPECT_EQ(stores.m_created, 2);

    EXPECT_EQ(stores.GetSubFileSystem('a', false), stores.m_sub_file_systems['a']);
    EXPECT_EQ(stores.GetSubFileSystem('z', false), nullptr);
    EXPECT_FALSE(stores.DeleteRecord("zebra"));
    stores.FFlush();
    stores.Close();
    EXPECT_TRUE(stores.m_sub_file_systems.empty());
}

class LoaderTest : public ScratchDir {
protected:
    void SetUp() override
    {
        ScratchDir::SetUp();
        ASSERT_TRUE(server.Start());
    }

    // Loads url; on success returns the bytes in *bytes and frees the buffer.
    int Load(DataLoader& loader, const std::string& url, std::string* bytes = nullptr)
    {
        LoadResult result;
        // Marker values that differ from the results expected here: success must replace the
        // status with 0, and failure must leave the size at -7.
        result.m_status = -5;
        result.m_size = -7;
        int code = loader.Load(&result, url.c_str(), 0);
        if (code == 0) {
            EXPECT_EQ(result.m_status, 0);
            // Success can come without data, and then the caller's string keeps its old content.
            // The copy has to be made before DestroyLoadResult, which frees the buffer and clears
            // the pointer.
            if (bytes != nullptr && result.m_data != nullptr) {
                bytes->assign(reinterpret_cast<char*>(result.m_data), static_cast<size_t>(result.m_size));
            }
            DataLoader::DestroyLoadResult(&result);
            EXPECT_EQ(result.m_data, nullptr);
        } else {
            EXPECT_EQ(result.m_data, nullptr);
            EXPECT_EQ(result.m_size, -7);
        }
        return code;
    }

    LocalHttpServer server;
    // Loaders made in a test body keep a pointer to this manager; as a fixture member it outlives
    // them.
    LinkManager manager;
};

TEST_F(LoaderTest, LoadsEverySupportedAddress)
{
    const std::string file = Write("maps/a.json", "{\"a\":1}");
    Write("pkg:/x", "local pkg");
    Write("empty.json", "");
    fs::current_path(m_dir);
    DataLoaderEx loader(&manager, nullptr);

    struct Case {
        std::string url;
        int code;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {file, 0, "{\"a\":1}"},
        {"file://" + file, 0, "{\"a\":1}"},
        {"pkg://x", 0, "local pkg"},  // an unknown scheme is part of a local path
        {"maps/a.json", 0, "{\"a\":1}"},
        {m_dir + "/missing.json", 2, ""},
        {"file://" + m_dir + "/missing.json", 2, ""},
        {m_dir + "/empty.json", 2, ""},
        {"adb://db?id=1", 3, ""},
        {"pkgs://x", 3, ""},
        {"ldb://x", 3, ""},
        {"sdb://x", 3, ""},
        {"http://h", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string bytes;
        ASSERT_EQ(Load(loader, c.url, &bytes), c.code);
        EXPECT_EQ(bytes, c.bytes);
    }

    LoadResult untouched;
    untouched.m_status = -5;
    // A null address is turned down before the result is written, so the marker survives. An
    // address that is refused by its scheme does store the code in m_status, as the next load
    // shows.
    EXPECT_EQ(loader.Load(&untouched, nullptr, 0), 3);
    EXPECT_EQ(untouched.m_status, -5);
    LoadResult refused;
    EXPECT_EQ(loader.Load(&refused, "pkgs://x", 0), 3);
    EXPECT_EQ(refused.m_status, 3);
    EXPECT_EQ(loader.Load(nullptr, file.c_str(), 0), 3);
    DataLoaderEx withoutManager(nullptr, nullptr);
    EXPECT_EQ(withoutManager.Load(&refused, file.c_str(), 0), 3);
}

TEST_F(LoaderTest, DownloadsHttpAndAdsAddressesThroughOneStorePerHost)
{
    DataLoaderEx loader(&manager, nullptr);
    // Replies are used in the order they are queued, so these three belong to the three loads
    // below in turn.
    server.Push(kOk7);
    server.Push(kOk7);
    server.Push(kRefused);
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    std::string bytes;
    ASSERT_EQ(Load(loader, "http://" + host + "/dir/f.bin", &bytes), 0);
    EXPECT_EQ(bytes, "payload");
    ASSERT_EQ(Load(loader, "ads://" + host + "/f", &bytes), 0);
    EXPECT_EQ(bytes, "payload");
    EXPECT_EQ(Load(loader, "http://" + host + "/gone"), 2);

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(RequestLine(requests[0]), "GET /dir/f.bin HTTP/1.0");
    EXPECT_EQ(RequestLine(requests[1]), "GET /f HTTP/1.0");
    EXPECT_EQ(RequestLine(requests[2]), "GET /gone HTTP/1.0");
    // One store for the "http" key and one for the "ads" key, both kept by the manager.
    EXPECT_EQ(manager.m_links.size(), 2u);
}

TEST_F(LoaderTest, BaseLoaderReadsBySchemeAlone)
{
    const std::string file = Write("a.bin", "bytes");
    DataLoader loader;
    std::string bytes;
    ASSERT_EQ(Load(loader, file, &bytes), 0);
    EXPECT_EQ(bytes, "bytes");
    // The whole address is the path: "file://" is not removed.
    EXPECT_EQ(Load(loader, "file://" + file), 2);
    // This loader makes no link and reports 1 for this scheme, where DataLoaderEx answers 3.
    EXPECT_EQ(Load(loader, "pkgs://x"), 1);
    // The marker must survive the next load, which reports success but delivers no buffer to copy
    // from.
    bytes = "unset";
    EXPECT_EQ(Load(loader, "adb://db?id=1", &bytes), 0);
    EXPECT_EQ(bytes, "unset");  // success without data

    server.Push(kOk7);
    server.Push(kRefused);
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    ASSERT_EQ(Load(loader, "ads://" + host + "/f", &bytes), 0);
    EXPECT_EQ(bytes, "payload");
    EXPECT_EQ(Load(loader, "http://" + host + "/x"), 2);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(RequestLine(requests[0]), "GET /f_ude HTTP/1.0");
    EXPECT_EQ(RequestLine(requests[1]), "GET /x HTTP/1.0");

    LoadResult result;
    EXPECT_EQ(loader.Load(&result, nullptr, 0), 3);
    unsigned char* data = nullptr;
    int size = 5;
    EXPECT_EQ(loader.GetDataFromPackage("adb://x", data, size), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 5);
}

TEST(PrefixValueTest, FindsAndDecodesTheValue)
{
    struct Case {
        const char* text;
        const char* prefix;
        bool found;
        std::string value;
    };
    // Decoding goes from left to right. In "%%41" the first '%' is followed by '%' and '4', which
    // are not two hexadecimal digits, so "%%4" is kept as it is and the '1' follows; the result is
    // not "%A". A '+' is not turned into a space.
    const Case cases[] = {
        {"a=1&key=x%2Fy&b=2", "key=", true, "x/y"},
        {"a=1&key=x%2Fy&b=2", "z=", false, ""},
        {"key=", "key=", true, ""},
        {"key=ab%4", "key=", true, "ab"},     // too few characters after '%'
        {"key=%41%62c", "key=", true, "Abc"},
        {"key=a+b", "key=", true, "a+b"},
        // Only two hexadecimal digits make a byte; otherwise the three stay.
        {"key=%zz", "key=", true, "%zz"},
        {"key=%2z", "key=", true, "%2z"},
        {"key=%z2x", "key=", true, "%z2x"},
        {"key=%%41", "key=", true, "%%41"},
        {"key=%00", "key=", true, std::string(1, '\0')},
        {"key=%e9%E9", "key=", true, "\xE9\xE9"},
        {nullptr, "key=", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        // Starting from old content shows that the output is emptied even when the prefix is not
        // found or the text is null.
        std::string value = "stale";
        EXPECT_EQ(uni_get_prefix_value(c.text, c.prefix, value), c.found);
        EXPECT_EQ(value, c.value);
    }
    std::string longValue(5000, 'v');
    std::string value;
    EXPECT_TRUE(uni_get_prefix_value(("k=" + longValue).c_str(), "k=", value));
    // A longer value is cut to 4095 characters and the call still returns true, so the return
    // value does not reveal the loss.
    EXPECT_EQ(value.size(), 4095u);
}

} // namespace

// The cache front is consulted for cacheable (HTTP) links only while it is
// enabled; it never yields a handler, so every load still reads the source.
TEST_F(LoaderTest, AnEnabledCacheFrontStillLoadsFromTheSource)
{
    const std::string file = Write("local.bin", "local");
    CacheManager cache(m_dir.c_str());
    cache.SetCacheEnable(true);
    DataLoaderEx loader(&manager, &cache);
    server.Push(kOk7);
    server.Push(kOk7);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/f.bin";
    // The second load of the same address must use up the second reply; an answer from a cache
    // would leave the request count at 1.
    for (int i = 0; i < 2; ++i) {
        std::string bytes;
        ASSERT_EQ(Load(loader, url, &bytes), 0);
        EXPECT_EQ(bytes, "payload");
    }
    EXPECT_EQ(server.Requests().size(), 2u);
    std::string bytes;
    ASSERT_EQ(Load(loader, file, &bytes), 0);
    EXPECT_EQ(bytes, "local");
    EXPECT_EQ(cache.GetCacheFileSystem(), nullptr);
}
