/*
 * Exercises the file, directory and aligned-memory wrappers against a real temporary directory,
 * covering success, refused arguments and failures of the system. Most wrappers return 1 for
 * success and 0 for failure, but closing returns 0 for success and also clears the caller's
 * pointer. Test files are mostly prepared and inspected with standard or POSIX calls, so a fault
 * in one wrapper does not hide a fault in another. A directory listing runs as find first, find
 * next until it stops returning 1, then close. The last test records wrappers whose answers do not
 * depend on their input.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_OS.h"

namespace {

// A fresh directory per test, removed afterwards.
class OSFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the six X characters, so the pattern has to be a
        // writable array and not a pointer to a literal. A failed assertion here keeps the test
        // body from running.
        char pattern[] = "/tmp/sitepos_osfile_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }

    // Removes the whole tree, as several tests leave subdirectories behind. It also runs when the
    // test body has failed.
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    void WriteBytes(const std::string& name, const std::string& bytes) const
    {
        // Opening this way empties an existing file, so calling it again resets the content. The
        // stream is flushed and closed on return, before a wrapper opens the same path.
        std::ofstream out(Path(name), std::ios::binary);
        out << bytes;
    }

    // Asks the system directly, so that tests of the wrappers do not rely on TVO_PathFileExists
    // being right.
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }

    std::string m_dir;
};

// Works on its own copy of the path. On Linux a backslash is an ordinary character in a file name,
// so such a path is found only if the wrapper converts it first.
std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

} // namespace

TEST(AlignedMemoryTest, AlignsAndRefusesBadRequests)
{
    struct Case {
        uint64_t size;
        uint64_t alignment;
        bool ok;
        uint64_t expectedAlignment;
    };
    // In the last row size plus alignment wraps around to 7. Without a check for that, a tiny
    // block would be handed out for an enormous request.
    const Case cases[] = {
        {100, 8, true, 16},   // raised to 16
        {100, 0, true, 16},   // 0 passes the power-of-two test
        {100, 16, true, 16},
        {7, 64, true, 64},
        {100, 4096, true, 4096},
        {100, 24, false, 0},  // not a power of two
        {0, 16, false, 0},
        {UINT64_MAX - 8, 16, false, 0},  // size + alignment overflows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << " alignment " << c.alignment);
        void* p = TarvoAllocAlignedMemory(c.size, c.alignment);
        if (!c.ok) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        // The stricter expected value is tested, not the requested one: a request for 8 must still
        // yield a multiple of 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.expectedAlignment, 0u);
        std::memset(p, 0xAB, static_cast<size_t>(c.size));  // the whole region is usable
        TarvoFreeAlignedMemory(p);
    }
    TarvoFreeAlignedMemory(nullptr);
}

TEST_F(OSFileTest, CreateFileFlagsSelectTheModeOrFail)
{
    WriteBytes("existing", "abc");
    struct Case {
        int flags;
        bool opens;
        bool truncates;
    };
    // Only listed combinations are accepted: 0x301 and 0x303 open the file, yet 0x302 is refused.
    // The third column separates modes that empty an existing file from those that keep its three
    // bytes.
    const Case cases[] = {
        {0x202, true, true},  {0x232, true, true},  {0x212, true, true}, {0x203, true, true},
        {0x301, true, false}, {0x303, true, false}, {0x402, true, false}, {0x403, true, false},
        {0x200, false, false}, {0x302, false, false}, {0, false, false}, {0x702, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "flags 0x" << c.flags);
        // Restores the three bytes in each round, because a truncating mode in an earlier row has
        // emptied the file.
        WriteBytes("existing", "abc");
        FILE* f = TVO_CreateFile(Path("existing").c_str(), c.flags);
        EXPECT_EQ(f != nullptr, c.opens);
        if (f != nullptr) {
            EXPECT_EQ(TVO_CloseFile(&f), 0);
            EXPECT_EQ(f, nullptr);
        }
        EXPECT_EQ(std::filesystem::file_size(Path("existing")), c.truncates ? 0u : 3u);
    }
    // Refused flags never create anything.
    EXPECT_EQ(TVO_CreateFile(Path("fresh").c_str(), 0x200), nullptr);
    // A refusal must happen before the file is opened, since opening in a creating mode would
    // leave an empty file behind.
    EXPECT_FALSE(Exists(Path("fresh")));
    // Read-only opens need the file.
    EXPECT_EQ(TVO_CreateFile(Path("missing").c_str(), 0x301), nullptr);
    EXPECT_EQ(TVO_CreateFile(nullptr, 0x202), nullptr);
}

TEST_F(OSFileTest, CloseReportsFailureForNothingToClose)
{
    FILE* none = nullptr;
    // Zero means success here, the reverse of the read and write wrappers, so closing nothing has
    // to give a nonzero result.
    EXPECT_NE(TVO_CloseFile(&none), 0);
    EXPECT_NE(TVO_CloseFile(nullptr), 0);
}

TEST_F(OSFileTest, ReadIsShortAtEndOfFileAndFailsWithoutArguments)
{
    WriteBytes("forty", std::string(40, 'x'));
    FILE* f = TVO_CreateFile(Path("forty").c_str(), 0x301);
    ASSERT_NE(f, nullptr);
    char buffer[100];
    uint64_t count = 999;
    // Fewer bytes than requested is still a success; the count tells how many arrived.
    EXPECT_EQ(TVO_ReadFile(f, buffer, 100, &count, nullptr), 1);
    EXPECT_EQ(count, 40u);
    // At the end of the file the call succeeds with a count of 0. A reading loop must therefore
    // stop on the count, as the return value alone would keep it going.
    EXPECT_EQ(TVO_ReadFile(f, buffer, 100, &count, nullptr), 1);
    EXPECT_EQ(count, 0u);

    count = 7;
    EXPECT_EQ(TVO_ReadFile(nullptr, buffer, 10, &count, nullptr), 0);
    EXPECT_EQ(TVO_ReadFile(f, nullptr, 10, &count, nullptr), 0);
    // Refused arguments leave the count untouched, whereas the real read error below sets it to 0.
    EXPECT_EQ(count, 7u);
    TVO_CloseFile(&f);

    // A stream opened for writing only reports a read error.
    f = TVO_CreateFile(Path("writeonly").c_str(), 0x202);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TVO_ReadFile(f, buffer, 10, &count, nullptr), 0);
    EXPECT_EQ(count, 0u);
    TVO_CloseFile(&f);
}

TEST_F(OSFileTest, WriteSucceedsOnlyWhenEveryByteLands)
{
    FILE* f = TVO_CreateFile(Path("out").c_str(), 0x202);
    ASSERT_NE(f, nullptr);
    uint64_t count = 99;
    EXPECT_EQ(TVO_WriteFile(f, "hello", 5, &count, nullptr), 1);
    EXPECT_EQ(count, 5u);
    // Writing zero bytes is reported as failure although nothing went wrong, so callers with
    // possibly empty data must handle that case themselves.
    EXPECT_EQ(TVO_WriteFile(f, "hello", 0, &count, nullptr), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(TVO_WriteFile(nullptr, "hello", 5, &count, nullptr), 0);
    EXPECT_EQ(TVO_WriteFile(f, nullptr, 5, &count, nullptr), 0);
    // The five bytes may sit in the stream's buffer until now; closing has to come before the file
    // is read back.
    EXPECT_EQ(TVO_CloseFile(&f), 0);
    std::ifstream in(Path("out"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "hello");

    // A file-size limit lets only part of the data land: not a success.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignoring it turns the
    // event into an ordinary write error.
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. Raising it again up to the unchanged hard limit needs no
    // privileges.
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    f = TVO_CreateFile(Path("limited").c_str(), 0x202);
    int result = -1;
    // A plain check in place of an assertion, so that the limit and the signal handler are
    // restored even if the open fails; result then stays -1 and the test fails below.
    if (f != nullptr) {
        // With buffering, all 100 bytes could be accepted into memory and the shortfall would show
        // up only later. Unbuffered, ten bytes land and the write itself reports the failure.
        setvbuf(f, nullptr, _IONBF, 0);
        std::string data(100, 'z');
        result = TVO_WriteFile(f, data.data(), data.size(), &count, nullptr);
        TVO_CloseFile(&f);
    }
    // The limit applies to the whole process, so it is lifted before the expectations and before
    // other tests write files.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count, 10u);
}

TEST_F(OSFileTest, CloseReportsAFailedFlush)
{
    // Writing to this device fails with a disk-full error, which makes the failure repeatable
    // without filling a disk.
    FILE* f = TVO_CreateFile("/dev/full", 0x202);
    if (f == nullptr) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    uint64_t count = 0;
    // Buffered: the write itself looks fine, the close must not.
    EXPECT_EQ(TVO_WriteFile(f, "abc", 3, &count, nullptr), 1);
    // The three bytes leave the buffer only during the close, making this the last chance to learn
    // that they were lost. The pointer is cleared even so, as the stream is gone either way.
    EXPECT_NE(TVO_CloseFile(&f), 0);
    EXPECT_EQ(f, nullptr);
}

TEST_F(OSFileTest, FileSizeKeepsThePositionAndSeekChecksTheOrigin)
{
    WriteBytes("ten", "0123456789");
    FILE* f = TVO_CreateFile(Path("ten").c_str(), 0x301);
    ASSERT_NE(f, nullptr);
    // A position away from both ends shows whether the size query puts it back, as measuring by
    // seeking to the end would otherwise leave it at 10.
    ASSERT_EQ(fseek(f, 3, SEEK_SET), 0);
    uint64_t size = 0;
    EXPECT_EQ(TVO_GetFileSize(f, &size), 1);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(ftell(f), 3);
    size = 42;
    EXPECT_EQ(TVO_GetFileSize(nullptr, &size), 0);
    EXPECT_EQ(size, 42u);

    struct Case {
        int64_t offset;
        unsigned origin;
        int result;
        int64_t position;
    };
    // The rows share one stream and depend on their order: 4 from the start, 2 further to 6, then
    // 1 before the end of ten bytes at 9. Seeking to -100 fails, but the unchanged position 9 is
    // still stored.
    const Case cases[] = {
        {4, 0, 1, 4}, {2, 1, 1, 6}, {-1, 2, 1, 9}, {-100, 0, 0, 9},
        {0, 3, 0, -7}, {0, 4, 0, -7},  // refused: neither moved nor stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " origin " << c.origin);
        // A value no seek can produce, so an untouched output is recognisable.
        int64_t position = -7;
        EXPECT_EQ(TVO_SeekFile(f, c.offset, c.origin, &position), c.result);
        EXPECT_EQ(position, c.position);
    }
    EXPECT_EQ(ftell(f), 9);
    TVO_CloseFile(&f);
}

TEST_F(OSFileTest, ExistenceTestsDoNotLookAtTheKind)
{
    WriteBytes("file", "x");
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0777), 0);
    EXPECT_EQ(TVO_PathFileExists(Path("file").c_str()), 1);
    EXPECT_EQ(TVO_PathFileExists(Path("dir").c_str()), 1);
    EXPECT_EQ(TVO_PathFileExists(Path("missing").c_str()), 0);
    // Existence is all that both calls report. Code that needs the kind of an entry can take it
    // from the isDirectory field of a listing.
    EXPECT_EQ(TVO_PathIsDirectory(Path("file").c_str()), 1);
    EXPECT_EQ(TVO_PathIsDirectory(Path("dir").c_str()), 1);
    EXPECT_EQ(TVO_PathIsDirectory(Path("missing").c_str()), 0);
    EXPECT_EQ(TVO_PathFileExists(nullptr), 0);
}

TEST_F(OSFileTest, RenameMovesTheFile)
{
    WriteBytes("a", "x");
    EXPECT_EQ(TVO_RenameFile(Path("a").c_str(), Path("b").c_str()), 1);
    EXPECT_FALSE(Exists(Path("a")));
    EXPECT_TRUE(Exists(Path("b")));
    // The first call has already moved the source away, so the same source is now missing.
    EXPECT_EQ(TVO_RenameFile(Path("a").c_str(), Path("c").c_str()), 0);
    EXPECT_EQ(TVO_RenameFile(nullptr, Path("c").c_str()), 0);
}

TEST_F(OSFileTest, DeleteRemovesFilesOnly)
{
    WriteBytes("plain", "x");
    WriteBytes("slashed", "x");
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0777), 0);
    EXPECT_EQ(TVO_DeleteFile(Path("plain").c_str()), 1);
    EXPECT_FALSE(Exists(Path("plain")));
    EXPECT_EQ(TVO_DeleteFile(Backslashed(Path("slashed")).c_str()), 1);
    EXPECT_FALSE(Exists(Path("slashed")));
    // The directory is empty, so the refusal comes from its kind and not from its content.
    EXPECT_EQ(TVO_DeleteFile(Path("dir").c_str()), 0);
    EXPECT_TRUE(Exists(Path("dir")));
    EXPECT_EQ(TVO_DeleteFile(Path("missing").c_str()), 0);
    EXPECT_EQ(TVO_DeleteFile(nullptr), 0);
}

TEST_F(OSFileTest, CreateDirectoryMakesOneLevel)
{
    EXPECT_EQ(TVO_CreateDirectory(Path("one").c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(Path("one")));
    EXPECT_EQ(TVO_CreateDirectory(Path("one").c_str()), 0);           // exists
    EXPECT_EQ(TVO_CreateDirectory(Path("no/parent").c_str()), 0);     // parent missing
    EXPECT_EQ(TVO_CreateDirectory(Backslashed(Path("one/two")).c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(Path("one/two")));
    EXPECT_EQ(TVO_CreateDirectory(""), 0);
    EXPECT_EQ(TVO_CreateDirectory(nullptr), 0);
}

TEST_F(OSFileTest, PathLimitsFailWithoutTouchingTheFileSystem)
{
    // m_dir plus "/" plus the name: pick names so that the full path has an
    // exact length.
    auto pathOfLength = [this](size_t length) {
        // The prefix takes 27 characters, leaving 100 for a total of 127 and 228 for 255. The
        // requested length must exceed the prefix, or the unsigned subtraction wraps around.
        std::string p = m_dir + "/";
        p.append(length - p.size(), 'n');
        return p;
    };
    // The longest accepted directory path has 127 characters, which leaves one place for the
    // terminator in 128; deletion below allows 255 in the same way.
    std::string dir127 = pathOfLength(127);
    std::string dir128 = pathOfLength(128);
    EXPECT_EQ(TVO_CreateDirectory(dir127.c_str()), 1);
    EXPECT_EQ(TVO_CreateDirectory(dir128.c_str()), 0);
    EXPECT_FALSE(Exists(dir128));
    TVO_FIND_DATA data;
    void* h = TVO_FindFirstFile(dir127.c_str(), &data);
    ASSERT_NE(h, nullptr);
    TVO_FindClose(h);
    // Created with the system call, so the directory really exists and the search can fail only
    // because of the path length.
    ASSERT_EQ(mkdir(dir128.c_str(), 0777), 0);
    EXPECT_EQ(TVO_FindFirstFile(dir128.c_str(), &data), nullptr);

    std::string file255 = pathOfLength(255);
    std::string file256 = pathOfLength(256);
    std::ofstream(file255).put('x');
    std::ofstream(file256).put('x');
    EXPECT_EQ(TVO_DeleteFile(file256.c_str()), 0);
    EXPECT_TRUE(Exists(file256));
    EXPECT_EQ(TVO_DeleteFile(file255.c_str()), 1);
    EXPECT_FALSE(Exists(file255));
}

namespace {

struct Entry {
    // A copy of the name, because each step of the listing reuses the same record.
    std::string name;
    uint64_t isDirectory;
};

// Collects a complete listing in a fixed order. The first call already delivers an entry, hence
// the loop that tests at the end. A directory that cannot be opened gives an empty vector, unlike
// an empty directory, which still yields its two dot entries.
std::vector<Entry> ListAll(const std::string& path)
{
    std::vector<Entry> entries;
    TVO_FIND_DATA data;
    void* h = TVO_FindFirstFile(path.c_str(), &data);
    if (h == nullptr) {
        return entries;
    }
    do {
        entries.push_back({data.cFileName, data.isDirectory});
    } while (TVO_FindNextFile(h, &data) == 1);
    EXPECT_EQ(TVO_FindClose(h), 1);
    // The system returns entries in no particular order. Strings compare as unsigned bytes, so the
    // dot entries come first and names starting with a byte above 0x7F come last.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

} // namespace

TEST_F(OSFileTest, EnumerationListsEveryEntryWithItsKind)
{
    WriteBytes("file.txt", "x");
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);
    // U+4E2D in UTF-8 on disk, GBK D6D0 in the record.
    WriteBytes("\xE4\xB8\xAD.bin", "x");

    for (const std::string& dir : {m_dir, Backslashed(m_dir)}) {
        SCOPED_TRACE(dir);
        std::vector<Entry> entries = ListAll(dir);
        // Three created entries plus the two dot entries, which callers have to skip themselves
        // when they descend into subdirectories.
        ASSERT_EQ(entries.size(), 5u);
        EXPECT_EQ(entries[0].name, ".");
        EXPECT_EQ(entries[0].isDirectory, 1u);
        EXPECT_EQ(entries[1].name, "..");
        EXPECT_EQ(entries[1].isDirectory, 1u);
        EXPECT_EQ(entries[2].name, "file.txt");
        EXPECT_EQ(entries[2].isDirectory, 0u);
        EXPECT_EQ(entries[3].name, "sub");
        EXPECT_EQ(entries[3].isDirectory, 1u);
        EXPECT_EQ(entries[4].name, "\xD6\xD0.bin");
        EXPECT_EQ(entries[4].isDirectory, 0u);
    }
}

TEST_F(OSFileTest, EnumerationSkipsNamesThatAreNotUtf8)
{
    WriteBytes("good", "x");
    // The byte 0xFF never occurs in valid UTF-8, so this name cannot be converted for the record
    // and is passed over without ending the listing.
    WriteBytes("\xFF\xFE", "x");
    WriteBytes("\xC0\x80", "x");  // overlong NUL
    std::vector<Entry> entries = ListAll(m_dir);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].name, "good");

    // Only unconvertible entries besides "." and "..": the listing still
    // yields the two, then ends normally.
    ASSERT_EQ(mkdir(Path("bad").c_str(), 0777), 0);
    WriteBytes("bad/\xFF", "x");
    entries = ListAll(Path("bad"));
    ASSERT_EQ(entries.size(), 2u);
}

TEST_F(OSFileTest, EnumerationFailuresAndNullArguments)
{
    TVO_FIND_DATA data;
    EXPECT_EQ(TVO_FindFirstFile(Path("missing").c_str(), &data), nullptr);
    EXPECT_EQ(TVO_FindFirstFile(nullptr, &data), nullptr);
    EXPECT_EQ(TVO_FindFirstFile(m_dir.c_str(), nullptr), nullptr);
    EXPECT_EQ(TVO_FindNextFile(nullptr, &data), 0);
    EXPECT_EQ(TVO_FindClose(nullptr), 0);
    WriteBytes("file", "x");
    // The path exists but is not a directory, so there is nothing to list.
    EXPECT_EQ(TVO_FindFirstFile(Path("file").c_str(), &data), nullptr);

    void* h = TVO_FindFirstFile(m_dir.c_str(), &data);
    ASSERT_NE(h, nullptr);
    // A refused step does not invalidate the handle; it still has to be closed, and closing
    // succeeds.
    EXPECT_EQ(TVO_FindNextFile(h, nullptr), 0);
    EXPECT_EQ(TVO_FindClose(h), 1);
}

TEST(OSStubTest, FixedResults)
{
    EXPECT_EQ(TVO_CopyFile("/a", "/b", 0), 0);
    EXPECT_EQ(TVO_RemoveDirectory("/tmp"), 0);
    EXPECT_EQ(TVO_PathIsRelative("/absolute"), 1);
    EXPECT_EQ(TVO_PathIsRelative("relative"), 1);
    EXPECT_EQ(tarvo::TVO_FindDirectory(nullptr, nullptr), 0);
    EXPECT_EQ(TVO_ScreenToClient(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(TVO_GetCursorPos(nullptr), 0);

    TarvoGUID made = tarvo::TVO_CreateGuid();
    EXPECT_EQ(made.data1, 1u);
    EXPECT_EQ(made.data2, 1u);
    TarvoGUID kept;
    kept.data1 = 5;
    tarvo::TVO_CreateGuid(kept);
    // The overload taking a reference leaves its argument alone: the 5 survives, and data2 is 0
    // from the default construction.
    EXPECT_EQ(kept.data1, 5u);
    EXPECT_EQ(kept.data2, 0u);

    // Starting from 9 everywhere proves that all four fields are written, including the zeros for
    // left and top.
    TVO_RECT rect = {9, 9, 9, 9};
    EXPECT_EQ(TVO_GetClientRect(640, 480, &rect), 1);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 480);
    // The first argument is read as two 64-bit numbers, width then height, which become right and
    // bottom.
    const int64_t size[2] = {800, 600};
    EXPECT_EQ(TVO_GetWindowRect(size, &rect), 1);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
}
