/*
 * Checks loading bytes from local files, packaged assets and an HTTP server, writing bytes to a
 * file, and splitting addresses into host, port and path. Loads report 0 for success, and on
 * failure the fixtures expect the caller's size to stay as it was. FileLoaderTest works in a
 * temporary folder and shares the process-wide asset manager and asset root, which it resets after
 * each test. HttpDownloadTest runs against a local server that plays back queued replies and
 * counts connections, which makes retries visible. A last test limits a child process's memory to
 * make allocation fail.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/FifoGuard.h"
#include "support/LocalHttpServer.h"
#include "Utility/TarvoUtility_FileLoader.h"
#include "Utility/TarvoUtility_Http.h"

namespace {

namespace fs = std::filesystem;
using sitepos_test::LocalHttpServer;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Address and thread sanitizers reserve a huge address range for themselves, which does not go
// together with the address space limit of the last test. That test is therefore left out of such
// builds.
#define SITEPOS_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SITEPOS_UNDER_SANITIZER 1
#endif
#endif

// A folder of its own per test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal. On failure the path stays empty, which
        // FileLoaderTest::SetUp turns into a failed test.
        char pattern[] = "/tmp/sitepos_loader_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_path = made != nullptr ? made : "";
    }
    ~TempDir()
    {
        // The error_code overload keeps remove_all from throwing for file system errors, which
        // must not leave a destructor.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::string path = m_path + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A kernel file that announces more bytes than a read delivers, or "".
std::string ShortReadFile()
{
    // Files of this kind often report a whole page as their size while a read gives a few bytes.
    // Not every system has them or lets them be opened, hence several candidates and the empty
    // result when none fits.
    const char* candidates[] = {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/uevent_seqnum",
                                "/sys/power/state", "/sys/kernel/profiling"};
    for (const char* path : candidates) {
        FILE* f = std::fopen(path, "rb");
        if (f == nullptr) {
            continue;
        }
        long announced = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
        // The seek to the end gave the announced size; without going back the read would deliver
        // nothing and each file with a size would seem to fit.
        std::rewind(f);
        char buffer[8192];
        size_t got = std::fread(buffer, 1, sizeof buffer, f);
        std::fclose(f);
        if (announced > 0 && static_cast<size_t>(announced) > got) {
            return path;
        }
    }
    return "";
}

AAssetManager* StandInManager()
{
    // Its address serves as a non-null Java object. It is static so that the address stays valid
    // after the function returns.
    static int javaObject;
    return AAssetManager_fromJava(nullptr, reinterpret_cast<jobject>(&javaObject));
}

// Gives each test a fresh folder and resets the asset settings afterwards, because they are global
// and would otherwise reach into the next test, pointing at a folder that has been removed.
class FileLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }
    void TearDown() override
    {
        TVO_SetAssetManager(nullptr);
        sitepos_asset_set_root(nullptr);
    }

    // Loads path; on success returns the bytes and frees the buffer.
    int Load(const char* path, std::string* bytes = nullptr, int* sizeOut = nullptr)
    {
        // Null and -7 are marks that a failed load must leave visible; -7 cannot be mistaken for a
        // real size.
        unsigned char* data = nullptr;
        int size = -7;
        int code = TVO_GetDataFromLocal(path, data, size);
        if (code == 0) {
            if (bytes != nullptr) {
                bytes->assign(reinterpret_cast<char*>(data), static_cast<size_t>(size));
            }
            // After code 0 the buffer belongs to the caller, also when the size is 0.
            delete[] data;
        } else {
            EXPECT_EQ(data, nullptr) << "a failed load hands over no buffer";
            EXPECT_EQ(size, -7) << "a failed load leaves size alone";
        }
        if (sizeOut != nullptr) {
            *sizeOut = size;
        }
        return code;
    }

    TempDir dir;
};

TEST_F(FileLoaderTest, LocalFiles)
{
    // The literal is split because "\056" would be read as one octal escape. Split, it holds 4 + 1
    // + 5 = 10 bytes, and the zero in the middle shows that the loader does not stop at a
    // terminator. The length is passed since the string constructor would stop there too.
    const std::string ten = dir.Write("ten.bin", std::string("0123\0" "56789", 10));
    const std::string empty = dir.Write("empty.bin", "");
    struct Case {
        const char* name;
        const char* path;
        int code;
        std::string bytes;
    };
    // Must outlive the table, which keeps bare pointers into these strings.
    const std::string missing = dir.Path() + "/missing.bin";
    // The codes tell failures apart: 3 for a null path, 2 for a file that cannot be opened, 1 for
    // one that yields no usable bytes. An empty local file counts as the last, while an empty
    // asset loads with code 0 in AssetAddresses.
    const std::vector<Case> cases = {
        {"null path", nullptr, 3, ""},
        {"missing file", missing.c_str(), 2, ""},
        {"empty file", empty.c_str(), 1, ""},
        {"ten bytes", ten.c_str(), 0, std::string("0123\0" "56789", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        ASSERT_EQ(Load(c.path, &bytes), c.code);
        if (c.code == 0) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

// Only regular files load; anything else fails as a missing file would, and a
// FIFO without a writer must not block the caller.
TEST_F(FileLoaderTest, EntriesThatAreNoRegularFileFailAsMissing)
{
    const std::string target = dir.Write("target.bin", "bytes");
    const std::string fifo = dir.Path() + "/fifo.json";
    ASSERT_TRUE(sitepos_test::MakeFifo(fifo));
    const std::string folder = dir.Path() + "/folder.json";
    fs::create_directory(folder);
    const std::string link = dir.Path() + "/link.bin";
    fs::create_symlink(target, link);
    const std::string fifoLink = dir.Path() + "/fifo_link.json";
    fs::create_symlink(fifo, fifoLink);
    struct Case {
        const char* name;
        std::string path;
        int code;
    };
    // A link is judged by what it points to: the one to a regular file loads, the one to a FIFO
    // fails with 2 like the FIFO itself.
    const Case cases[] = {
        {"fifo", fifo, 2},
        {"link to a fifo", fifoLink, 2},
        {"directory", folder, 2},
        {"directory with its separator", folder + "/", 2},
        {"character device", "/dev/null", 2},
        {"link to a regular file", link, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        int code = -1;
        // The helper gets the FIFO so that it can tell whether the load came back without a
        // writer. The code is set inside the lambda and starts at -1, a value no case expects.
        EXPECT_TRUE(sitepos_test::ReturnsWithoutAWriter(fifo, [&] { code = Load(c.path.c_str(), &bytes); }));
        EXPECT_EQ(code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(bytes, "bytes");
        }
    }
}

TEST_F(FileLoaderTest, ReadShorterThanTheSizeFails)
{
    const std::string path = ShortReadFile();
    if (path.empty()) {
        GTEST_SKIP() << "no file here reports more bytes than it delivers";
    }
    EXPECT_EQ(Load(path.c_str()), 1);

    // Assets are looked up below the root, so a link brings the kernel file within reach of the
    // asset path, which must report the same code 1.
    fs::create_symlink(path, dir.Path() + "/short.bin");
    sitepos_asset_set_root(dir.Path().c_str());
    TVO_SetAssetManager(StandInManager());
    EXPECT_EQ(Load("assets://short.bin"), 1);
}

TEST_F(FileLoaderTest, AssetAddresses)
{
    dir.Write("assets/maps/a.psf", "beacons");
    dir.Write("assets/empty.json", "");
    // Only nine exactly matching characters make an asset address.
    dir.Write("assets:/x", "plain file");
    sitepos_asset_set_root((dir.Path() + "/assets").c_str());

    struct Case {
        const char* path;
        int withoutManager;
        int withManager;
        std::string bytes;
    };
    // Without a manager each asset address fails with 2, even where the file exists. The address
    // with ".." names an existing file outside the root and must fail too, also as a plain path
    // from the current folder. "assets:/x" has one slash, so it is an ordinary relative path and
    // loads either way.
    const std::vector<Case> cases = {
        {"assets://maps/a.psf", 2, 0, "beacons"},
        {"assets://empty.json", 2, 0, ""},
        {"assets://maps/none.psf", 2, 2, ""},
        {"assets://maps", 2, 2, ""},
        {"assets://../assets:/x", 2, 2, ""},
        {"assets:/x", 0, 0, "plain file"},
    };
    const fs::path previous = fs::current_path();
    // "assets:/x" is relative, so it is found only from inside the test's folder. The current
    // folder belongs to the whole process and is put back after the loop.
    fs::current_path(dir.Path());
    for (const bool withManager : {false, true}) {
        TVO_SetAssetManager(withManager ? StandInManager() : nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.path << (withManager ? " with" : " without") << " manager");
            std::string bytes;
            int size = -1;
            int code = withManager ? c.withManager : c.withoutManager;
            ASSERT_EQ(Load(c.path, &bytes, &size), code);
            if (code == 0) {
                EXPECT_EQ(bytes, c.bytes);
                EXPECT_EQ(size, static_cast<int>(c.bytes.size()));
            }
        }
    }
    fs::current_path(previous);
}

TEST_F(FileLoaderTest, AssetReaderTakesTheBareName)
{
    dir.Write("maps/a.psf", "beacons");
    sitepos_asset_set_root(dir.Path().c_str());
    TVO_SetAssetManager(StandInManager());
    unsigned char* data = nullptr;
    int size = 0;
    ASSERT_EQ(tarvo::TVO_GetDataFromAsset("maps/a.psf", data, size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)), "beacons");
    delete[] data;
}

TEST_F(FileLoaderTest, AssetDeliveredInSmallReadsArrivesWhole)
{
    const std::string bytes = "0123456789abcdefghij";
    dir.Write("chunked.bin", bytes);
    sitepos_asset_set_root(dir.Path().c_str());
    TVO_SetAssetManager(StandInManager());
    // The 20 bytes take 20 reads at limit 1, seven at limit 3 (six full and one of 2) and three at
    // limit 7 (7 + 7 + 6). A loader that trusted a single read would return a truncated asset.
    for (const size_t limit : {size_t(1), size_t(3), size_t(7)}) {
        SCOPED_TRACE(testing::Message() << limit << " bytes per read");
        sitepos_asset_set_read_limit(limit);
        std::string got;
        EXPECT_EQ(Load("assets://chunked.bin", &got), 0);
        EXPECT_EQ(got, bytes);
    }
    // TearDown does not touch the read limit, so it is reset here.
    sitepos_asset_set_read_limit(0);
}

TEST_F(FileLoaderTest, WritingFiles)
{
    struct Case {
        const char* name;
        std::string path;  // "" for a null path
        const char* data;
        int length;
        int code;
        const char* contents;  // the file afterwards, null when it need not exist
    };
    const std::string target = dir.Path() + "/out.bin";
    // The order matters, since four cases write the same file one after the other: "hello" must
    // shrink to "hi", not become "hillo". A length of zero or less returns 1, but the file has
    // been emptied by then, so its expected contents are "".
    const std::vector<Case> cases = {
        {"null path", "", "abc", 3, 3, nullptr},
        {"missing folder", dir.Path() + "/no/such/out.bin", "abc", 3, 2, nullptr},
        {"five bytes", target, "hello", 5, 0, "hello"},
        {"a shorter text truncates", target, "hi", 2, 0, "hi"},
        {"nothing to write", target, "hi", 0, 1, ""},
        {"negative length writes nothing", target, "hi", -4, 1, ""},
        // The device accepts the bytes into the stream buffer and fails when they are flushed.
        {"device full", "/dev/full", "abc", 3, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty path in the table is passed as null, because std::string cannot hold a null
        // pointer.
        EXPECT_EQ(TVO_SetDataToLocal(c.path.empty() ? nullptr : c.path.c_str(), c.data, c.length), c.code);
        if (c.contents != nullptr) {
            EXPECT_EQ(Read(c.path), c.contents);
        }
    }
}

TEST(HttpDescTest, ParsesHttpAndAdsAddresses)
{
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"http://h:8080/a/b.json", true, "h", 8080, "a/b.json"},
        {"ads://h/x", true, "h", 80, "x"},
        {"http://h", true, "h", 80, ""},
        {"http://h:81", true, "h", 81, ""},
        {"ads://h:9/a:b/c", true, "h", 9, "a:b/c"},
        {"ftp://h/x", false, nullptr, 0, nullptr},
        {"HTTP://h/x", false, nullptr, 0, nullptr},
        {"h/x", false, nullptr, 0, nullptr},
        {nullptr, false, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url != nullptr ? c.url : "(null)");
        tarvo::HttpLinkDesc desc;
        // Values set beforehand show that a refused address leaves the whole description
        // untouched.
        desc.host = "kept";
        desc.port = 7;
        desc.path = "kept";
        ASSERT_EQ(TVO_CreateHttpDesc(c.url, &desc), c.ok);
        EXPECT_EQ(desc.host, c.ok ? c.host : "kept");
        EXPECT_EQ(desc.port, c.ok ? c.port : 7);
        EXPECT_EQ(desc.path, c.ok ? c.path : "kept");
    }
}

class HttpDownloadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    // Runs one full download: describe the link, create the handle, fetch, destroy the handle.
    // Port 0 stands for the fixture's own server. The result is the fetch's code, and a failure
    // must leave size at -7.
    int Download(const std::string& path, std::string* bytes = nullptr, int port = 0)
    {
        tarvo::HttpLinkDesc desc;
        desc.host = "127.0.0.1";
        desc.port = port != 0 ? port : server.Port();
        desc.path = path;
        tarvo::HttpLinkHandle handle;
        EXPECT_EQ(TVO_CreateHttpHandle(&desc, &handle), 1);
        unsigned char* data = nullptr;
        int size = -7;
        int code = TVO_GetDataFromHttp(&desc, &handle, 0, data, size);
        if (code == 0) {
            if (bytes != nullptr) {
                bytes->assign(reinterpret_cast<char*>(data), static_cast<size_t>(size));
            }
            delete[] data;
        } else {
            EXPECT_EQ(size, -7);
        }
        // Reached on success and on failure alike, so the handle is released in both cases.
        EXPECT_EQ(TVO_DestoryHttpHandle(&handle), 1);
        return code;
    }

    LocalHttpServer server;
};

TEST_F(HttpDownloadTest, DownloadsTheResource)
{
    server.Push("HTTP/1.0 200 OK\r\nContent-Length: 7\r\n\r\npayload");
    std::string bytes;
    ASSERT_EQ(Download("maps/a.psf", &bytes), 0);
    EXPECT_EQ(bytes, "payload");
    ASSERT_EQ(server.Requests().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The stored path has no leading slash; the request line has to add it.
    EXPECT_EQ(server.Requests()[0].rfind("GET /maps/a.psf HTTP/1.0\r\nHost: 127.0.0.1:" +
                                             std::to_string(server.Port()) + "\r\n",
                                         0),
              0u);
}

TEST_F(HttpDownloadTest, RetriesUnless204Or400)
{
    struct Case {
        const char* name;
        std::string reply;  // "" : hang up without answering
        int attempts;
    };
    // Answers 204 and 400 end the download at once; the other failures are tried four times in
    // all. The final code is 2 in each case, so the connection count is what tells them apart.
    const std::vector<Case> cases = {
        {"no content", "HTTP/1.0 204 No Content\r\n\r\n", 1},
        {"bad request", "HTTP/1.0 400 Bad Request\r\n\r\n", 1},
        {"not found", "HTTP/1.0 404 Not Found\r\n\r\n", 4},
        {"server error", "HTTP/1.0 500 Oops\r\n\r\n", 4},
        {"hang-up", "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server per case lets the connection count start from zero.
        LocalHttpServer local;
        ASSERT_TRUE(local.Start());
        // Four copies let each attempt meet the same reply. For the hang-up case nothing is
        // queued.
        for (int i = 0; i < 4 && !c.reply.empty(); ++i) {
            local.Push(c.reply);
        }
        EXPECT_EQ(Download("x", nullptr, local.Port()), 2);
        EXPECT_EQ(local.ConnectionCount(), c.attempts);
    }
}

TEST_F(HttpDownloadTest, EarlierStatusDoesNotStopRetries)
{
    server.Push("HTTP/1.0 400 Bad Request\r\n\r\n");
    char buffer[16];
    // Leaves 400 behind as the last status. A hang-up brings no new status, so a downloader that
    // looked at the old one would stop after its first attempt.
    ASSERT_EQ(http_fetch(server.Url("/first").c_str(), buffer, sizeof buffer), -1);
    ASSERT_EQ(http_getStaut(), 400);
    // The server now hangs up on every attempt; all four are made.
    EXPECT_EQ(Download("second"), 2);
    // One connection from the fetch above plus four attempts make five.
    EXPECT_EQ(server.ConnectionCount(), 5);
}

TEST_F(HttpDownloadTest, UnreachableServerGivesUp)
{
    EXPECT_EQ(Download("x", nullptr, LocalHttpServer::UnusedPort()), 2);
}

TEST_F(HttpDownloadTest, ResourceMustFitTheReceiveBuffer)
{
    const int capacity = 4096000;
    struct Case {
        int length;
        int code;
        int attempts;
    };
    // A body of exactly 4096000 bytes still fits and arrives at the first attempt. One byte more
    // fails with 2, and since that is handled like other failures, all four attempts are made.
    const Case cases[] = {{capacity, 0, 1}, {capacity + 1, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        LocalHttpServer local;
        ASSERT_TRUE(local.Start());
        const std::string reply = "HTTP/1.0 200 OK\r\n\r\n" + std::string(static_cast<size_t>(c.length), 'z');
        for (int i = 0; i < c.attempts; ++i) {
            local.Push(reply);
        }
        std::string bytes;
        ASSERT_EQ(Download("big", &bytes, local.Port()), c.code);
        if (c.code == 0) {
            EXPECT_EQ(bytes.size(), static_cast<size_t>(c.length));
        }
        EXPECT_EQ(local.ConnectionCount(), c.attempts);
    }
}

TEST_F(HttpDownloadTest, AddressTooLongIsRefused)
{
    // The path of 1100 characters is refused before any connection is opened, hence the count of
    // zero below.
    EXPECT_EQ(Download(std::string(1100, 'p')), 2);
    EXPECT_EQ(server.ConnectionCount(), 0);
}

#ifndef SITEPOS_UNDER_SANITIZER
// Limits the address space of the child so that the buffer cannot be allocated.
void LoadUnderMemoryLimit(const char* path)
{
    long pages = 0;
    // The first number in statm is the current address space in pages. The limit is set 256 MiB
    // above it: 10,000 pages of 4096 bytes would give 40,960,000 + 268,435,456 = 309,395,456
    // bytes, far too little for a 1500 MiB buffer.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (256u << 20);
    ::setrlimit(RLIMIT_AS, &limit);
    // Starts as a non-null pointer, so that a null afterwards proves the loader set it and did not
    // just leave it alone.
    unsigned char* data = reinterpret_cast<unsigned char*>(&limit);
    int size = -7;
    int code = TVO_GetDataFromLocal(path, data, size);
    // _Exit ends the child without running destructors or exit handlers.
    std::_Exit(code == 1 && data == nullptr && size == -7 ? 0 : 10 + code);
}

TEST(FileLoaderDeathTest, AllocationFailureIsReported)
{
    TempDir dir;
    const std::string path = dir.Write("huge/sparse.bin", "");
    // Growing the file by resize gives it a size of 1500 MiB without writing that much data, on
    // file systems with sparse files.
    fs::resize_file(path, 1500u << 20);
    sitepos_asset_set_root((dir.Path() + "/huge").c_str());
    TVO_SetAssetManager(StandInManager());
    for (const std::string& address : {path, std::string("assets://sparse.bin")}) {
        SCOPED_TRACE(address);
        // The load runs in a child process, so the memory limit does not reach the test process or
        // the second round of the loop.
        EXPECT_EXIT(LoadUnderMemoryLimit(address.c_str()), ::testing::ExitedWithCode(0), "");
    }
    // This test has no fixture whose TearDown would reset the asset settings, so it does so
    // itself.
    TVO_SetAssetManager(nullptr);
    sitepos_asset_set_root(nullptr);
}
#endif

} // namespace
