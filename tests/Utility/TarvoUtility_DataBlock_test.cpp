/*
 * Checks a block of bytes that owns its memory, from construction through ordering, copying,
 * attaching, detaching and patching. Expected contents go through one helper that turns a block
 * into a string of its full length, so zero bytes count in comparisons. Text blocks include their
 * terminator, which is why "abc" is expected as four bytes. Ownership is checked through pointers:
 * a copy must have its own buffer, while an attached buffer must be the very one handed in.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>

#include "Utility/TarvoUtility_DataBlock.h"

using tarvo::DataBlock;

namespace {

// The length comes from GetSize rather than from a terminator, so embedded and trailing zero bytes
// stay in the result.
std::string Bytes(const DataBlock& b)
{
    return std::string(static_cast<const char*>(b.GetData()), b.GetSize());
}

TEST(DataBlockTest, ConstructorsStoreTheirBytes)
{
    EXPECT_EQ(DataBlock().GetSize(), 0u);
    EXPECT_EQ(DataBlock().GetData(), nullptr);

    DataBlock narrow("abc");
    // The explicit length 4 keeps the final zero; without it the expected string would stop at
    // three characters.
    EXPECT_EQ(Bytes(narrow), std::string("abc\0", 4));
    EXPECT_EQ(Bytes(DataBlock(std::string("abc"))), std::string("abc\0", 4));

    DataBlock wide(L"xy");
    // Two characters and a terminator at four bytes each make 12, so this expectation holds only
    // where wchar_t is four bytes wide.
    ASSERT_EQ(wide.GetSize(), 12u);
    EXPECT_EQ(Bytes(wide), std::string("x\0\0\0y\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(DataBlock(std::wstring(L"xy")).GetSize(), 12u);

    DataBlock number(0x0102030405060708LL);
    // The integer is stored as it lies in memory, so the lowest byte 0x08 comes first on a
    // little-endian machine.
    EXPECT_EQ(Bytes(number), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));

    char raw[3] = {'q', 'r', 's'};
    DataBlock copied(3, raw);
    // Changing the source after construction shows that the block holds its own copy.
    raw[0] = 'z';
    EXPECT_EQ(Bytes(copied), "qrs");
    EXPECT_EQ(DataBlock(5u).GetSize(), 5u);

    const char* nothing = nullptr;
    EXPECT_EQ(DataBlock(nothing).GetSize(), 0u);
}

TEST(DataBlockTest, OrderBySizeThenByUnsignedBytes)
{
    struct Case {
        std::string a;
        std::string b;
        bool less;
    };
    const Case cases[] = {
        {"zz", "aaa", true},          // sizes 2 and 3: size alone decides
        {"aaa", "zz", false},
        {"abc", "abd", true},
        {"abd", "abc", false},
        {"abc", "abc", false},
        {"a\x01", "a\xff", true},     // bytes compare as unsigned values
        {"a\xff", "a\x01", false},
    };
    for (const Case& c : cases) {
        // Passing the size keeps the terminator out, so "zz" is a block of 2 bytes and not 3.
        DataBlock a(static_cast<unsigned>(c.a.size()), const_cast<char*>(c.a.data()));
        DataBlock b(static_cast<unsigned>(c.b.size()), const_cast<char*>(c.b.data()));
        EXPECT_EQ(a < b, c.less) << c.a << " < " << c.b;
    }
    EXPECT_FALSE(DataBlock() < DataBlock());

    std::map<DataBlock, int> keyed;
    keyed[DataBlock("b")] = 1;
    keyed[DataBlock("a")] = 2;
    // An equal key replaces the value instead of adding an entry: the map keeps two keys, and "a"
    // sorts first with value 2.
    keyed[DataBlock("b")] = 3;
    EXPECT_EQ(keyed.size(), 2u);
    EXPECT_EQ(keyed.begin()->second, 2);
}

TEST(DataBlockTest, CopiesAndAssignment)
{
    DataBlock source("abc");
    DataBlock copy(source);
    EXPECT_NE(copy.GetData(), source.GetData());
    EXPECT_EQ(Bytes(copy), Bytes(source));

    DataBlock target("longer text");
    target = source;
    EXPECT_EQ(Bytes(target), std::string("abc\0", 4));

    target = DataBlock();
    EXPECT_EQ(target.GetSize(), 0u);
    EXPECT_EQ(target.GetData(), nullptr);

    // Copy construction of an empty block allocates a buffer of no bytes.
    DataBlock empty;
    DataBlock emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetSize(), 0u);
    EXPECT_NE(emptyCopy.GetData(), nullptr);

    DataBlock self("keep");
    DataBlock& alias = self;
    // Self-assignment must not release the bytes before they are copied.
    self = alias;
    EXPECT_EQ(Bytes(self), std::string("keep\0", 5));
}

TEST(DataBlockTest, AttachDetachAndModify)
{
    DataBlock block("abc");
    unsigned char* buffer = new unsigned char[2]{'x', 'y'};
    // The block adopts the array without copying it and replaces its old contents; the array is
    // not deleted here.
    block.AttachData(buffer, 2);
    EXPECT_EQ(block.GetData(), buffer);
    EXPECT_EQ(Bytes(block), "xy");

    // A null pointer or a zero size leaves the block empty, whatever the other argument says.
    block.AttachData(nullptr, 5);
    EXPECT_EQ(block.GetSize(), 0u);
    EXPECT_EQ(block.GetData(), nullptr);
    block.AttachData(new unsigned char[4], 0);
    EXPECT_EQ(block.GetSize(), 0u);
    EXPECT_EQ(block.GetData(), nullptr);

    DataBlock owner("hello");
    // The pointer must be saved before detaching, since GetData returns null afterwards and the
    // array is then the caller's to delete.
    void* taken = owner.GetData();
    owner.DettachData();
    EXPECT_EQ(owner.GetSize(), 0u);
    EXPECT_EQ(owner.GetData(), nullptr);
    delete[] static_cast<unsigned char*>(taken);

    DataBlock target("abcdef");
    char patch[2] = {'X', 'Y'};
    // "abcdef" occupies 7 bytes. Two bytes at offset 5 replace the 'f' and the terminator and end
    // exactly at the limit.
    target.ModifyData(patch, 2, 5);
    EXPECT_EQ(Bytes(target), "abcdeXY");
    target.ModifyData(patch, 0, 7);
    EXPECT_EQ(Bytes(target), "abcdeXY");
}

TEST(DataBlockDeathTest, ModifyOutsideTheBlockStops)
{
    DataBlock target("abc");
    char patch[2] = {'X', 'Y'};
    // The block has 4 bytes and 3 + 2 is 5. The plus sign is escaped because the pattern is a
    // regular expression.
    EXPECT_DEATH(target.ModifyData(patch, 2, 3), "offset \\+ size <= m_size");
    // A sum that would wrap past zero must not slip through.
    EXPECT_DEATH(target.ModifyData(patch, 2, UINT_MAX), "offset \\+ size <= m_size");
    // In 32 bits UINT_MAX + 2 wraps to 1, which would look like a valid end. Only the source path
    // is matched, so the wording of the message is left open.
    EXPECT_DEATH(target.ModifyData(patch, UINT_MAX, 2), "Utility/TarvoUtility_DataBlock");
}

} // namespace
