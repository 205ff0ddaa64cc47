/*
 * Keeps one heap array of bytes together with its 32-bit size, filled from raw memory, a number or
 * a text. Copies are deep, and the destructor frees the array with delete[]. Attaching takes over
 * a caller's array without copying it, and detaching gives the array up without freeing it.
 */
#include "Utility/TarvoUtility_DataBlock.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include "Utility/TarvoUtility_Assert.h"

namespace tarvo {

namespace {

const size_t kWideUnit = 4;

} // namespace

// The new bytes are not initialised; the caller has to fill them before reading.
DataBlock::DataBlock(unsigned int size) : m_size(size), m_data(new unsigned char[size]) {}

DataBlock::DataBlock(unsigned int size, void* bytes) : m_size(size), m_data(new unsigned char[size])
{
    if (bytes != nullptr && size > 0) {
        std::memcpy(m_data, bytes, size);
    }
}

DataBlock::DataBlock(long long value) : m_size(sizeof value), m_data(new unsigned char[sizeof value])
{
    std::memcpy(m_data, &value, sizeof value);
}

DataBlock::DataBlock(const DataBlock& other) : m_size(other.m_size), m_data(new unsigned char[other.m_size])
{
    if (other.m_size > 0) {
        std::memcpy(m_data, other.m_data, other.m_size);
    }
}

DataBlock::DataBlock(const char* text)
{
    if (text != nullptr) {
        // The terminating zero is stored and counted, so "abc" makes a block of 4 bytes.
        CopyFrom(text, std::strlen(text) + 1);
    }
}

DataBlock::DataBlock(const std::string& text)
{
    CopyFrom(text.c_str(), text.size() + 1);
}

DataBlock::DataBlock(const wchar_t* text)
{
    static_assert(sizeof(wchar_t) == kWideUnit, "wide texts are stored as 4-byte units");
    if (text != nullptr) {
        size_t units = std::wcslen(text) + 1;
        // Checked before multiplying, so the byte count always fits 32 bits. The text L"ab" has 3
        // units with its terminator and takes 12 bytes.
        if (units <= UINT_MAX / kWideUnit) {
            CopyFrom(text, units * kWideUnit);
        }
    }
}

DataBlock::DataBlock(const std::wstring& text)
{
    size_t units = text.size() + 1;
    if (units <= UINT_MAX / kWideUnit) {
        CopyFrom(text.c_str(), units * kWideUnit);
    }
}

DataBlock::~DataBlock()
{
    delete[] m_data;
}

// Frees nothing, so the block must not own an array when this is called.
void DataBlock::CopyFrom(const void* bytes, size_t size)
{
    // A size that does not fit the 32-bit count leaves the block empty.
    if (size == 0 || size > UINT_MAX) {
        return;
    }
    m_data = new unsigned char[size];
    m_size = static_cast<unsigned int>(size);
    std::memcpy(m_data, bytes, size);
}

DataBlock& DataBlock::operator=(const DataBlock& other)
{
    // Without this test, self-assignment would delete the very bytes it is about to copy.
    if (this == &other) {
        return *this;
    }
    delete[] m_data;
    // Cleared first because CopyFrom returns early for an empty source, which would otherwise
    // leave a pointer to freed memory.
    m_data = nullptr;
    m_size = 0;
    CopyFrom(other.m_data, other.m_size);
    return *this;
}

// Size decides before content, so the single byte 9 sorts before the two bytes 1, 2.
bool DataBlock::operator<(const DataBlock& other) const
{
    if (m_size != other.m_size) {
        return m_size < other.m_size;
    }
    return m_size > 0 && std::memcmp(m_data, other.m_data, m_size) < 0;
}

void DataBlock::AttachData(void* bytes, unsigned int size)
{
    unsigned char* incoming = static_cast<unsigned char*>(bytes);
    // Attaching the array already held keeps it and only changes the size. The array must come
    // from new[], since it is released with delete[].
    if (incoming != m_data) {
        delete[] m_data;
    }
    m_data = nullptr;
    m_size = 0;
    if (incoming == nullptr) {
        return;
    }
    if (size == 0) {
        // Ownership was handed over, so an unused buffer is freed here.
        delete[] incoming;
        return;
    }
    m_data = incoming;
    m_size = size;
}

// The caller must have taken the data pointer beforehand, or the array can no longer be freed.
void DataBlock::DettachData()
{
    m_data = nullptr;
    m_size = 0;
}

// With m_size 10 and size 4, the largest offset that fits is 6. Size is compared first, so m_size
// - size cannot wrap below zero.
void DataBlock::ModifyData(void* bytes, unsigned int size, unsigned int offset)
{
    // Checked without forming offset + size, which could wrap.
    if (size > m_size || offset > m_size - size) {
        AssertFailed("offset + size <= m_size", __FILE__, __LINE__, __PRETTY_FUNCTION__);
    }
    if (size > 0) {
        std::memcpy(m_data + offset, bytes, size);
    }
}

} // namespace tarvo
