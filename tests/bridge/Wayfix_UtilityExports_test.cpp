#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/wayfix_framework.h"
#include "support/LocalHttpServer.h"
#include "support/ScratchFolder.h"
#include "Utility/TarvoUtility_FileLoader.h"

namespace {

using sitepos_test::LocalHttpServer;

// Buffers handed out by the library come from its allocator, which the
// global array delete also reaches.
void FreeBuffer(char* buffer)
{
    delete[] buffer;
}

std::string TakeText(char* text)
{
    // Copies up to the first zero byte, then frees, so the text must not be null and must not be
    // used afterwards.
    std::string copy = text;
    FreeBuffer(text);
    return copy;
}

AAssetManager* StandInManager()
{
    // Static, so the address is non-null and stays valid. It is an opaque token and not a real
    // Java object, which is why a null environment will do.
    static int javaObject;
    return AAssetManager_fromJava(nullptr, reinterpret_cast<jobject>(&javaObject));
}

class UtilityExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        m_dir = m_folder.Path();
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override
    {
        // The asset manager and root are set for the whole process, so they are cleared lest the
        // next test inherit them.
        TVO_SetAssetManager(nullptr);
        sitepos_asset_set_root(nullptr);
    }
    std::string Write(const std::string& name, const std::string& bytes) { return m_folder.Write(name, bytes); }

    sitepos_test::ScratchFolder m_folder{"exports"};
    std::string m_dir;
    LocalHttpServer server;
};

TEST_F(UtilityExportsTest, LoadsByAddressOfEveryScheme)
{
    // The zero byte in the middle shows that the returned length counts, not a terminator; the
    // explicit 5 keeps the literal from being cut to "ab".
    const std::string file = Write("maps/a.bin", std::string("ab\0cd", 5));
    Write("assets/maps/b.json", "{\"asset\":true}");
    sitepos_asset_set_root((m_dir + "/assets").c_str());
    TVO_SetAssetManager(StandInManager());
    // Queued in the order in which the cases below ask: the http address first, then the ads one.
    server.Push("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nhttp");
    server.Push("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nads");
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());

    struct Case {
        std::string address;
        int code;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {file, 0, std::string("ab\0cd", 5)},
        {"file://" + file, 0, std::string("ab\0cd", 5)},
        {"assets://maps/b.json", 0, "{\"asset\":true}"},
        {"http://" + host + "/dir/f.bin", 0, "http"},
        {"ads://" + host + "/g", 0, "ads"},
        {m_dir + "/missing.bin", 2, ""},
        {"assets://maps/missing.json", 2, ""},
        {"adb://db?id=1", 3, ""},
        {"ldb://db?id=1", 3, ""},
        {"sdb://db?id=1", 3, ""},
        {"pkgs://x", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Sentinels: on failure both outputs must stay as they were. Data then still points at
        // this local variable and must not be freed.
        char marker = 'm';
        char* data = &marker;
        int length = -7;
        ASSERT_EQ(wayfix_framework_load_data_from_local(c.address.c_str(), &data, &length), c.code);
        if (c.code == 0) {
            EXPECT_EQ(std::string(data, static_cast<size_t>(length)), c.bytes);
            FreeBuffer(data);
        } else {
            EXPECT_EQ(data, &marker);
            EXPECT_EQ(length, -7);
        }
    }
    const std::vector<std::string> requests = server.Requests();
    // Only the http and ads cases may reach the server; the ads address is fetched by a plain HTTP
    // GET too.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET /dir/f.bin HTTP/1.0");
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET /g HTTP/1.0");
}

TEST_F(UtilityExportsTest, NullArgumentsFailWithoutCrashing)
{
    const std::string file = Write("a.bin", "bytes");
    char* data = nullptr;
    int length = 0;
    EXPECT_EQ(wayfix_framework_load_data_from_local(nullptr, &data, &length), 3);
    EXPECT_EQ(wayfix_framework_load_data_from_local(file.c_str(), nullptr, &length), 3);
    EXPECT_EQ(wayfix_framework_load_data_from_local(file.c_str(), &data, nullptr), 3);
    // Still null after the call that lacked just the length, so no buffer was handed out that the
    // caller could not size.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(TakeText(wayfix_framework_encode_string(nullptr, 0, "b64")), "");
    EXPECT_EQ(TakeText(wayfix_framework_decode_string("abc", 0, nullptr)), "");
}

TEST_F(UtilityExportsTest, EncodesAndDecodesStrings)
{
    EXPECT_EQ(TakeText(wayfix_framework_encode_string("abc", 0, "b64")), "YWJj");
    EXPECT_EQ(TakeText(wayfix_framework_decode_string("YWJj", 0, "b64")), "abc");
    EXPECT_EQ(TakeText(wayfix_framework_encode_string("as is", 0, "jnp")), "as is");
    EXPECT_EQ(TakeText(wayfix_framework_decode_string("as is", 0, "jnp")), "as is");
    EXPECT_EQ(TakeText(wayfix_framework_encode_string("as is", 0, "rot13")), "as is");
    // An unknown method is not symmetric: encoding returns the text unchanged, decoding returns an
    // empty text.
    EXPECT_EQ(TakeText(wayfix_framework_decode_string("as is", 0, "rot13")), "");
    std::string des = TakeText(wayfix_framework_encode_string("secret text", 3, "des"));
    EXPECT_NE(des, "secret text");
    // Decoding with 9 what was encoded with 3 still gives the text back, so the number need not
    // match for this method.
    EXPECT_EQ(TakeText(wayfix_framework_decode_string(des.c_str(), 9, "des")), "secret text");
}

} // namespace
