#ifndef TARVOUTILITY_DATABLOCK_H
#define TARVOUTILITY_DATABLOCK_H

#include <string>

namespace tarvo {

// Owned byte buffer with its size; usable as an ordered key. Texts are stored
// with their terminating zero (wide characters take 4 bytes each).
class DataBlock {
public:
    DataBlock() = default;
    explicit DataBlock(unsigned int size);
    DataBlock(unsigned int size, void* bytes);
    explicit DataBlock(long long value);
    DataBlock(const DataBlock& other);
    explicit DataBlock(const char* text);
    explicit DataBlock(const std::string& text);
    explicit DataBlock(const wchar_t* text);
    explicit DataBlock(const std::wstring& text);
    ~DataBlock();

    DataBlock& operator=(const DataBlock& other);
    // Shorter blocks come first; blocks of one size compare byte by byte.
    bool operator<(const DataBlock& other) const;

    // Takes ownership of a new[] buffer; a null buffer or size 0 leaves the block empty.
    void AttachData(void* bytes, unsigned int size);
    // Forgets the buffer without freeing it: the caller now owns it.
    void DettachData();
    // The range must lie inside the block.
    void ModifyData(void* bytes, unsigned int size, unsigned int offset);

    void* GetData() const { return m_data; }
    unsigned int GetSize() const { return m_size; }

private:
    void CopyFrom(const void* bytes, size_t size);

    unsigned int m_size = 0;
    unsigned char* m_data = nullptr;
};

} // namespace tarvo

#endif
