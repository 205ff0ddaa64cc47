/*
 * Checks streams over borrowed memory, over memory they own and grow, and over files, mostly by
 * comparing returned values, cursor and bytes after each call. The memory tests build a stream on
 * a small local array and walk one cursor through it, so later expectations depend on the calls
 * before them. The file tests first put known bytes on disk with TempFile, then open that path
 * through TestFileStream. Return values differ between the streams: some calls give a byte count,
 * others the new cursor or size.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_Stream.h"

using tarvo::ManagedMemoryStream;
using tarvo::MemoryBuffer;
using tarvo::MemoryStream;

namespace {

// FileStream leaves the wide-text operations abstract.
class TestFileStream : public tarvo::FileStream {
public:
    using tarvo::FileStream::FileStream;
    using tarvo::FileStream::Read;
    using tarvo::FileStream::Write;
    // Declaring these two overloads hides the other Read and Write overloads of the base class, so
    // the using declarations above are needed to bring them back.
    long long Write(std::wstring&) override { return 0; }
    long long Read(std::wstring&) override { return 0; }
};

// Binary mode and the explicit size keep line ends and embedded zero bytes exactly as given. An
// existing file of the same name is truncated, so tests use different names.
std::string TempFile(const char* name, const std::string& bytes)
{
    std::string path = testing::TempDir() + "sitepos_stream_" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

} // namespace

TEST(MemoryStreamTest, ReadAndSeekWithinEightBytes)
{
    unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char out[8] = {0};
    MemoryStream s(data, 8);
    EXPECT_EQ(s.Read(out, 8), 8);
    EXPECT_EQ(s.GetCursor(), 8);
    EXPECT_EQ(0, std::memcmp(out, data, 8));
    EXPECT_EQ(s.Read(out, 1), 0);
    // SeekTo refuses 8 with -1 and leaves the cursor alone, although reading to the end or
    // SeekToEnd can place it at 8. The highest position it accepts here is 7, the last byte.
    EXPECT_EQ(s.SeekTo(8), -1);
    EXPECT_EQ(s.GetCursor(), 8);
    EXPECT_EQ(s.SeekTo(7), 7);
    EXPECT_EQ(s.SeekTo(-1), -1);
    EXPECT_EQ(s.GetCursor(), 7);
    s.SeekToBegin();
    EXPECT_EQ(s.GetCursor(), 0);
    s.SeekToEnd();
    EXPECT_EQ(s.GetCursor(), 8);
}

// Refused reads leave the cursor and the destination untouched, including
// counts whose sum with the cursor would overflow.
TEST(MemoryStreamTest, ReadRefusesBadCounts)
{
    // Each row seeks to cursor, reads count bytes, then checks the returned count and where the
    // cursor ends. From 5, a read of 3 fits since 8 - 5 = 3, while 4 is refused whole instead of
    // shortened.
    struct Case {
        long long cursor;
        long long count;
        long long result;
        long long cursorAfter;
    } cases[] = {
        {5, 4, 0, 5},          // three left
        {5, 3, 3, 8},          // exactly what is left
        {0, -1, 0, 0},         // negative
        {2, LLONG_MIN, 0, 2},  // negative, no wrap
        {7, LLONG_MAX, 0, 7},  // cursor + count overflows
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        unsigned char out[8] = {0};
        MemoryStream s(data, 8);
        s.SeekTo(c.cursor);
        EXPECT_EQ(s.Read(out, c.count), c.result) << c.cursor << " " << c.count;
        EXPECT_EQ(s.GetCursor(), c.cursorAfter) << c.cursor << " " << c.count;
        // No byte in data is 0, so a byte copied to the start of out by a refused read would show
        // here.
        if (c.result == 0) {
            EXPECT_EQ(out[0], 0);
        }
    }
}

TEST(MemoryStreamTest, WriteFitsOrLeavesStreamUnchanged)
{
    unsigned char data[8] = {0};
    MemoryStream s(data, 8);
    std::string ab = "ab";
    // The result is the cursor after the write, not the count: two characters and their zero byte
    // make 3.
    EXPECT_EQ(s.Write(ab), 3);
    EXPECT_EQ(0, std::memcmp(data, "ab\0", 3));

    unsigned char big[6] = {9, 9, 9, 9, 9, 9};
    // Refused writes return the unchanged cursor, so a caller has to compare it with the earlier
    // position to notice the refusal.
    EXPECT_EQ(s.Write(big, 6), 3); // 5 left: nothing written
    EXPECT_EQ(s.Write(big, -1), 3);
    EXPECT_EQ(s.Write(big, LLONG_MAX), 3);
    EXPECT_EQ(data[3], 0);
    EXPECT_EQ(s.Write(big, 5), 8);

    std::string line = "x";
    // The stream is full here, and WriteLine answers 0 instead of the cursor position 8.
    EXPECT_EQ(s.WriteLine(line), 0);

    s.SeekToBegin();
    std::string text = "unchanged";
    // Reading text returns the bytes consumed, 3 with the zero byte, while the string gets just
    // the two characters.
    EXPECT_EQ(s.Read(text), 3);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(s.GetCursor(), 3);
}

TEST(MemoryStreamTest, WideTextIsSixteenBitUnits)
{
    unsigned char data[16] = {0};
    MemoryStream s(data, 16);
    std::wstring two = L"\u00e9\u4e2d";
    EXPECT_EQ(s.Write(two), 6);
    // Units are stored low byte first, so 0x4E2D becomes 2D 4E. Two units and a zero unit take 3 *
    // 2 = 6 bytes.
    const unsigned char expected[6] = {0xe9, 0x00, 0x2d, 0x4e, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(data, expected, 6));

    // A character beyond 16 bits keeps one unit: its low half.
    std::wstring wide(1, static_cast<wchar_t>(0x1F600));
    // 0x1F600 keeps 0xF600, stored as 00 F6; with its zero unit that moves the cursor from 6 to
    // 10.
    EXPECT_EQ(s.Write(wide), 10);
    EXPECT_EQ(data[6], 0x00);
    EXPECT_EQ(data[7], 0xF6);

    s.SeekToBegin();
    std::wstring back;
    EXPECT_EQ(s.Read(back), 6);
    EXPECT_EQ(back, two);
    EXPECT_EQ(s.GetCursor(), 6);
    EXPECT_EQ(s.Read(back), 4);
    EXPECT_EQ(back, std::wstring(1, static_cast<wchar_t>(0xF600)));
}

// Text reads stop at the end of the buffer when no terminator comes first.
TEST(MemoryStreamTest, TextReadsNeverPassTheEnd)
{
    unsigned char narrow[3] = {'a', 'b', 'c'};
    MemoryStream n(narrow, 3);
    std::string text;
    EXPECT_EQ(n.Read(text), 3);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(n.GetCursor(), 3);
    // At the end, a read returns 0 and empties the string, so the earlier "abc" does not linger.
    EXPECT_EQ(n.Read(text), 0);
    EXPECT_EQ(text, "");

    // Five bytes hold two whole units. The fifth is consumed without producing a character, which
    // leaves the cursor at 5.
    unsigned char wide[5] = {'x', 0, 'y', 0, 'z'}; // odd last byte
    MemoryStream w(wide, 5);
    std::wstring wtext;
    EXPECT_EQ(w.Read(wtext), 5);
    EXPECT_EQ(wtext, L"xy");
    EXPECT_EQ(w.GetCursor(), 5);
}

TEST(MemoryStreamTest, ReadLineAdvancesByCountButNotPastEnd)
{
    unsigned char data[10] = {'h', 'i', 0, 'x', 'y', 'z', 0, 0, 0, 0};
    // ReadLine takes the text up to the zero byte but moves by count + 1: count 5 gives 6,
    // although "hi" and its zero fill 3 bytes. The cursor is clamped at 10 while the result is
    // not, so 20 returns 21.
    struct Case {
        long long count;
        long long result;
        long long cursorAfter;
    } cases[] = {
        {5, 6, 6},                  // count does not limit the text
        {0, 1, 1},
        {9, 10, 10},
        {20, 21, 10},               // clamped at the size
        {LLONG_MAX, LLONG_MAX, 10}, // no overflow
        {-1, 0, 0},                 // refused
    };
    for (const Case& c : cases) {
        MemoryStream s(data, 10);
        std::string text;
        EXPECT_EQ(s.ReadLine(text, c.count), c.result) << c.count;
        EXPECT_EQ(s.GetCursor(), c.cursorAfter) << c.count;
        if (c.result != 0) {
            EXPECT_EQ(text, "hi");
        }
    }
}

TEST(MemoryStreamTest, AttachClearAndCopyDoNotOwn)
{
    unsigned char a[4] = {1, 2, 3, 4};
    unsigned char b[2] = {5, 6};
    MemoryStream s(a, 4);
    s.SeekTo(3);
    // The copy shares the buffer and size but starts at 0, even though the source stands at 3.
    MemoryStream copy(s);
    EXPECT_EQ(copy.GetBuffer(), a);
    EXPECT_EQ(copy.GetSize(), 4);
    EXPECT_EQ(copy.GetCursor(), 0);

    s.Attach(b, 2);
    EXPECT_EQ(s.GetBuffer(), b);
    EXPECT_EQ(s.GetSize(), 2);
    EXPECT_EQ(s.GetCursor(), 0);
    // Borrowed memory cannot grow, so Resize leaves the size at 2.
    s.Resize(100);
    EXPECT_EQ(s.GetSize(), 2);
    s.Clear();
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetSize(), 0);
    unsigned char out = 0;
    EXPECT_EQ(s.Read(&out, 1), 0);

    EXPECT_FALSE(s.IsEOF());
    EXPECT_EQ(s.GetTell(), 0);
    EXPECT_EQ(s.GetError(), 0);
}

TEST(ManagedMemoryStreamTest, WritesAppendAtTheEnd)
{
    ManagedMemoryStream s;
    unsigned char bytes[2] = {7, 8};
    EXPECT_EQ(s.Write(bytes, 2), 2);
    // Moving the cursor to the start shows that writes ignore it: the next bytes still go behind
    // the first two.
    s.SeekToBegin();
    EXPECT_EQ(s.WriteString("abc"), 6); // length byte then the characters
    std::string z = "z";
    EXPECT_EQ(s.Write(z), 8);
    // Writes return the total size. WriteLine adds the character and a zero byte, as Write does,
    // with no line feed: 8 + 2 = 10.
    EXPECT_EQ(s.WriteLine(z), 10);
    std::wstring w = L"q";
    EXPECT_EQ(s.Write(w), 14);
    EXPECT_EQ(s.Write(bytes, -5), 14);

    const unsigned char expected[14] = {7, 8, 3, 'a', 'b', 'c', 'z', 0, 'z', 0, 'q', 0, 0, 0};
    ASSERT_EQ(s.GetSize(), 14);
    EXPECT_EQ(0, std::memcmp(s.GetBuffer(), expected, 14));
    EXPECT_EQ(s.GetCursor(), 0);

    std::wstring back;
    s.SeekTo(10);
    // The wide read returns the new cursor, 10 + 4 = 14, where MemoryStream returns the bytes
    // consumed.
    EXPECT_EQ(s.Read(back), 14); // the new cursor
    EXPECT_EQ(back, L"q");
}

TEST(ManagedMemoryStreamTest, ResizeAttachCopyAndClear)
{
    const unsigned char src[3] = {1, 2, 3};
    ManagedMemoryStream s(src, 3);
    // Resize never shrinks here: 2 is ignored, and the later growth to 5 fills the new bytes with
    // 0.
    s.Resize(2);
    EXPECT_EQ(s.GetSize(), 3);
    s.Resize(5);
    ASSERT_EQ(s.GetSize(), 5);
    const unsigned char grown[5] = {1, 2, 3, 0, 0};
    EXPECT_EQ(0, std::memcmp(s.GetBuffer(), grown, 5));

    // Copy takes no more bytes than the caller says it has.
    std::vector<unsigned char> two = {9, 9};
    s.Copy(two.data(), 2);
    const unsigned char copied[5] = {9, 9, 3, 0, 0};
    EXPECT_EQ(0, std::memcmp(s.GetBuffer(), copied, 5));

    // This copy has its own bytes, so it keeps all five when the source is attached to other data
    // below.
    ManagedMemoryStream copy(s);
    unsigned char other[2] = {4, 4};
    s.Attach(other, 2);
    other[0] = 0;
    EXPECT_EQ(s.GetSize(), 2);
    EXPECT_EQ(s.GetBuffer()[0], 4); // a copy, not the caller's buffer
    EXPECT_EQ(copy.GetSize(), 5);
    EXPECT_EQ(0, std::memcmp(copy.GetBuffer(), copied, 5));

    unsigned char out[2] = {0};
    EXPECT_EQ(s.Read(out, 2), 2);
    EXPECT_EQ(s.Read(out, 1), 0);
    s.Clear();
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetCursor(), 0);

    ManagedMemoryStream zeros(4);
    EXPECT_EQ(zeros.GetSize(), 4);
    EXPECT_EQ(zeros.GetBuffer()[3], 0);
}

TEST(MemoryBufferTest, ClearFreesByKind)
{
    // The last argument tells Clear how to release the memory: 1 for new[], 3 for the aligned
    // allocator. Clear returns the size held before it resets the fields.
    MemoryBuffer array(new unsigned char[10], 10, 1);
    EXPECT_EQ(array.Clear(), 10);
    EXPECT_EQ(array.m_data, nullptr);
    EXPECT_EQ(array.m_kind, 0);
    EXPECT_EQ(array.m_size, 0);

    MemoryBuffer aligned(static_cast<unsigned char*>(TarvoAllocAlignedMemory(64, 16)), 64, 3);
    EXPECT_EQ(aligned.Clear(), 64);

    unsigned char stack[4];
    MemoryBuffer foreign(stack, 4, 7);
    EXPECT_EQ(foreign.Clear(), 4); // not ours: nothing freed
    EXPECT_EQ(foreign.m_data, nullptr);
}

TEST(FileStreamTest, ReadLineDropsCarriageReturnAndLineFeed)
{
    TestFileStream f(TempFile("line", std::string("xy\r\nab", 6)).c_str(), "rb");
    EXPECT_EQ(f.GetSize(), 6);
    std::string line;
    // The result counts the line end too, "xy" plus two bytes, and a count of 0 does not limit the
    // line.
    EXPECT_EQ(f.ReadLine(line, 0), 4);
    EXPECT_EQ(line, "xy");
    EXPECT_EQ(f.ReadLine(line, 0), 2);
    EXPECT_EQ(line, "ab");
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.Close(), 0);
}

TEST(FileStreamTest, ReadTextKeepsItsZeroByte)
{
    TestFileStream f(TempFile("text", std::string("ab\0cd", 5)).c_str(), "rb");
    std::string text;
    EXPECT_EQ(f.Read(text), 3);
    // Unlike MemoryStream, a file read keeps the zero byte in the string, so its size is 3.
    EXPECT_EQ(text, std::string("ab\0", 3));
    EXPECT_EQ(f.GetTell(), 3);
    EXPECT_EQ(f.Read(text), 2); // runs to the end
    EXPECT_EQ(text, "cd");
    f.Close();
}

TEST(FileStreamTest, WriteThenReadBack)
{
    const std::string path = TempFile("write", "");
    TestFileStream w;
    ASSERT_TRUE(w.Open(path.c_str(), "wb"));
    std::string hello = "hello";
    // The string is written with its zero byte, 5 + 1 = 6; two raw bytes follow, which gives the
    // file size of 8 checked below.
    EXPECT_EQ(w.Write(hello), 6);
    EXPECT_EQ(w.Write(const_cast<char*>("!!"), 2), 2);
    EXPECT_EQ(w.Flush(), 0);
    w.Close();

    TestFileStream r(path.c_str(), "rb");
    EXPECT_EQ(r.GetSize(), 8);
    char buf[8] = {0};
    EXPECT_EQ(r.Read(buf, 8), 8);
    EXPECT_EQ(0, std::memcmp(buf, "hello\0!!", 8));
    // A file seek returns 0 on success, not the position, so GetTell is needed to learn it.
    EXPECT_EQ(r.SeekTo(2, SEEK_SET), 0);
    EXPECT_EQ(r.GetTell(), 2);
    r.Close();
}

TEST(FileStreamTest, WithoutAnOpenFile)
{
    TestFileStream f;
    // The directory does not exist, so opening fails and the calls below run without a file. IsEOF
    // is true then, which ends a loop that reads until the end, but SeekTo returns the same 0 as
    // on success.
    EXPECT_FALSE(f.Open((testing::TempDir() + "sitepos_stream_missing/none").c_str(), "rb"));
    char buf[4];
    std::string text = "old";
    EXPECT_EQ(f.Read(buf, 4), 0);
    EXPECT_EQ(f.Write(buf, 4), 0);
    EXPECT_EQ(f.Read(text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(f.ReadLine(text, 4), 0);
    EXPECT_EQ(f.GetTell(), 0);
    EXPECT_EQ(f.GetError(), 1);
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.SeekTo(0, SEEK_SET), 0);
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_EQ(f.Close(), 0);
}
