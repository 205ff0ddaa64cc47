/*
 * Gives bytes in memory and in files a common read, write and seek interface. MemoryStream works
 * inside a fixed block that it does not own, moving one cursor for reads and writes.
 * ManagedMemoryStream owns its storage and appends each write at the end, while the cursor serves
 * reading, so data just written can be read from the front without a seek. FileStream passes its
 * work to a stdio file. Return values differ between the classes: a write may report the cursor,
 * the total size or the bytes written.
 */
#include "Utility/TarvoUtility_Stream.h"

#include <climits>
#include <cstring>

#include "Utility/TarvoUtility_OS.h"

namespace tarvo {

namespace {

// Wide text as little-endian 16-bit units plus a zero unit; characters beyond
// 16 bits keep their low unit, one unit per character.
std::vector<unsigned char> WideToUnits(const std::wstring& text)
{
    // The extra unit stays zero and becomes the terminator that ReadWide stops at: the text A
    // takes (1 + 1) * 2 = 4 bytes, 41 00 00 00.
    std::vector<unsigned char> bytes((text.size() + 1) * 2, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        // Where wchar_t has 32 bits, 0x1F600 is cut to 0xF600 and stored as 00 F6.
        const unsigned unit = static_cast<unsigned>(text[i]) & 0xFFFFu;
        bytes[2 * i] = static_cast<unsigned char>(unit & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(unit >> 8);
    }
    return bytes;
}

// Text up to the next zero byte (or the end); returns the bytes consumed.
long long ReadNarrow(const unsigned char* data, long long available, std::string& text)
{
    if (data == nullptr || available <= 0) {
        text.clear();
        return 0;
    }
    // The search is bounded by available, so text without a terminator cannot lead it past the
    // buffer.
    const void* zero = std::memchr(data, 0, static_cast<size_t>(available));
    if (zero == nullptr) {
        text.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(available));
        return available;
    }
    const long long length = static_cast<const unsigned char*>(zero) - data;
    text.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    // The zero byte is counted but not stored: the bytes 61 62 00 give the text ab and the result
    // 3, which puts the cursor on the next item.
    return length + 1;
}

// Units up to the next zero unit (or the end); returns the bytes consumed. A
// lone last byte cannot hold a unit and is passed over.
long long ReadWide(const unsigned char* data, long long available, std::wstring& text)
{
    text.clear();
    if (data == nullptr || available <= 0) {
        return 0;
    }
    long long pos = 0;
    while (available - pos >= 2) {
        const unsigned unit = static_cast<unsigned>(data[pos]) | (static_cast<unsigned>(data[pos + 1]) << 8);
        pos += 2;
        if (unit == 0) {
            return pos;
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    // Reached when no zero unit was found. For the three bytes 41 00 42 the text is A and all 3
    // bytes count as consumed.
    return available;
}

} // namespace

// ---------------------------------------------------------------- MemoryStream

MemoryStream::MemoryStream() : m_size(0), m_cursor(0), m_buffer(nullptr) {}

// The buffer is borrowed and must outlive the stream. A negative size is stored as 0, so nothing
// can be read or written through it.
MemoryStream::MemoryStream(unsigned char* buffer, long long size)
    : m_size(size > 0 ? size : 0), m_cursor(0), m_buffer(buffer)
{
}

// The copy works on the same bytes as the original, so a write through one is seen by the other;
// only the cursor is separate and starts at 0.
MemoryStream::MemoryStream(const MemoryStream& other)
    : TarvoStream(), m_size(other.m_size), m_cursor(0), m_buffer(other.m_buffer)
{
}

MemoryStream& MemoryStream::operator=(const MemoryStream& other)
{
    m_size = other.m_size;
    m_cursor = 0;
    m_buffer = other.m_buffer;
    return *this;
}

MemoryStream::~MemoryStream()
{
    // Only the pointer is dropped; freeing the block is up to whoever supplied it.
    m_buffer = nullptr;
    m_size = 0;
    m_cursor = 0;
}

void MemoryStream::SeekToBegin()
{
    m_cursor = 0;
}

void MemoryStream::SeekToEnd()
{
    m_cursor = m_size;
}

long long MemoryStream::SeekTo(long long position)
{
    // With a size of 10, positions 0 to 9 are accepted. The end itself is reached through
    // SeekToEnd, and a refused seek leaves the cursor where it was.
    if (position < 0 || position >= m_size) {
        return -1;
    }
    m_cursor = position;
    return position;
}

long long MemoryStream::SeekTo(long long, int)
{
    return 0;
}

long long MemoryStream::GetSize()
{
    return m_size;
}

bool MemoryStream::IsEOF()
{
    return false;
}

long long MemoryStream::GetTell()
{
    return 0;
}

int MemoryStream::GetError()
{
    return 0;
}

long long MemoryStream::Write(void* data, long long count)
{
    // Compared against what is left so that no sum can overflow.
    unsigned char* buffer = GetBuffer();
    // A write is done whole or not at all. With size 10 and cursor 8, a count of 3 stores nothing
    // and returns 8, so a caller detects refusal by an unchanged cursor.
    if (data == nullptr || buffer == nullptr || count <= 0 || count > Remaining()) {
        return m_cursor;
    }
    std::memcpy(buffer + m_cursor, data, static_cast<size_t>(count));
    m_cursor += count;
    return m_cursor;
}

long long MemoryStream::Write(std::string& text)
{
    // The extra byte is the string's terminating zero, which the string Read needs to find the
    // end. The cast is harmless because Write only reads from data.
    return Write(const_cast<char*>(text.c_str()), static_cast<long long>(text.size()) + 1);
}

long long MemoryStream::Write(std::wstring& text)
{
    std::vector<unsigned char> units = WideToUnits(text);
    return Write(units.data(), static_cast<long long>(units.size()));
}

long long MemoryStream::WriteLine(std::string&)
{
    return 0;
}

long long MemoryStream::Read(void* data, long long count)
{
    const unsigned char* buffer = GetBuffer();
    // Like Write this is all or nothing, but the result is the number of bytes read, so a request
    // larger than the rest gives 0 and not a shorter read.
    if (data == nullptr || buffer == nullptr || count <= 0 || count > Remaining()) {
        return 0;
    }
    std::memcpy(data, buffer + m_cursor, static_cast<size_t>(count));
    m_cursor += count;
    return count;
}

long long MemoryStream::Read(std::string& text)
{
    const unsigned char* buffer = GetBuffer();
    // The null test comes before adding the cursor; ReadNarrow then answers a null pointer with
    // empty text and 0 bytes.
    const long long consumed = ReadNarrow(buffer ? buffer + m_cursor : nullptr, Remaining(), text);
    m_cursor += consumed;
    return consumed;
}

long long MemoryStream::Read(std::wstring& text)
{
    const unsigned char* buffer = GetBuffer();
    const long long consumed = ReadWide(buffer ? buffer + m_cursor : nullptr, Remaining(), text);
    m_cursor += consumed;
    return consumed;
}

long long MemoryStream::ReadLine(std::string& text, long long count)
{
    if (count < 0) {
        return 0;
    }
    const unsigned char* buffer = GetBuffer();
    // The returned byte count is ignored on purpose of the layout: text ends at the first zero,
    // yet the cursor moves by the caller's count, so count 5 advances 6 bytes even when the text
    // is shorter.
    ReadNarrow(buffer ? buffer + m_cursor : nullptr, Remaining(), text);
    // The cursor moves by count + 1 but never past the end.
    if (count >= Remaining()) {
        // Testing count against the rest before adding 1 also keeps count + 1 from overflowing.
        m_cursor = m_size;
    } else {
        m_cursor += count + 1;
    }
    // The result is based on count even when the cursor was stopped at the end; the largest value
    // is returned as it is because adding 1 would overflow.
    return count == LLONG_MAX ? count : count + 1;
}

long long MemoryStream::GetCursor()
{
    return m_cursor;
}

unsigned char* MemoryStream::GetBuffer()
{
    return m_buffer;
}

void MemoryStream::Attach(unsigned char* buffer, long long size)
{
    Clear();
    m_buffer = buffer;
    m_size = size > 0 ? size : 0;
    m_cursor = 0;
}

void MemoryStream::Resize(long long) {}

void MemoryStream::Clear()
{
    m_buffer = nullptr;
    m_size = 0;
    m_cursor = 0;
}

// --------------------------------------------------------- ManagedMemoryStream
// The storage always holds exactly m_size bytes; m_buffer stays null.

ManagedMemoryStream::ManagedMemoryStream() : MemoryStream() {}

ManagedMemoryStream::ManagedMemoryStream(long long count) : MemoryStream()
{
    // The zero bytes count as content, and later writes go after them: a stream made with 4 and
    // then given 2 bytes has a size of 6.
    if (count > 0) {
        m_storage.assign(static_cast<size_t>(count), 0);
        m_size = count;
    }
}

ManagedMemoryStream::ManagedMemoryStream(const unsigned char* data, long long count) : MemoryStream()
{
    if (count > 0) {
        if (data != nullptr) {
            m_storage.assign(data, data + count);
        } else {
            m_storage.assign(static_cast<size_t>(count), 0);
        }
        m_size = count;
    }
}

ManagedMemoryStream::ManagedMemoryStream(const ManagedMemoryStream& other)
    : MemoryStream(), m_storage(other.m_storage)
{
    // The bytes are copied, so the streams are independent, and the new cursor is at 0 wherever
    // the other one stood.
    m_size = other.m_size;
}

ManagedMemoryStream& ManagedMemoryStream::operator=(const ManagedMemoryStream& other)
{
    if (this != &other) {
        m_storage = other.m_storage;
        m_size = other.m_size;
        m_cursor = 0;
    }
    return *this;
}

ManagedMemoryStream::~ManagedMemoryStream() {}

unsigned char* ManagedMemoryStream::GetBuffer()
{
    // An empty stream reports null, which sends the inherited reads down their no-buffer path. The
    // pointer is good only until the storage next grows or is replaced, as that may move the
    // bytes.
    return m_storage.empty() ? nullptr : m_storage.data();
}

void ManagedMemoryStream::Attach(unsigned char* data, long long count)
{
    // Swapping with a temporary gives the memory back, which clear() need not do. The old bytes
    // are gone before the copy below, so data must not point into this stream's own storage.
    std::vector<unsigned char>().swap(m_storage);
    m_cursor = 0;
    m_size = count > 0 ? count : 0;
    m_storage.resize(static_cast<size_t>(m_size), 0);
    if (data != nullptr && m_size > 0) {
        std::memcpy(m_storage.data(), data, static_cast<size_t>(m_size));
    }
}

void ManagedMemoryStream::Resize(long long count)
{
    // The stream only grows here: a smaller count is ignored, and added bytes are zero.
    if (count > m_size) {
        m_storage.resize(static_cast<size_t>(count), 0);
        m_size = count;
    }
}

void ManagedMemoryStream::Clear()
{
    std::vector<unsigned char>().swap(m_storage);
    m_size = 0;
    m_cursor = 0;
}

void ManagedMemoryStream::Append(const void* data, long long count)
{
    // Vector and m_size are advanced together to keep them equal. Callers must pass a valid
    // pointer, a count that is not negative and bytes from outside m_storage, since the insert may
    // reallocate it.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    m_storage.insert(m_storage.end(), bytes, bytes + count);
    m_size += count;
}

long long ManagedMemoryStream::Write(void* data, long long count)
{
    if (data != nullptr && count > 0) {
        Append(data, count);
    }
    // The result is the total size, and the cursor plays no part in where the bytes go.
    return m_size;
}

long long ManagedMemoryStream::Write(std::string& text)
{
    Append(text.c_str(), static_cast<long long>(text.size()) + 1);
    return m_size;
}

long long ManagedMemoryStream::Write(std::wstring& text)
{
    std::vector<unsigned char> units = WideToUnits(text);
    Append(units.data(), static_cast<long long>(units.size()));
    return m_size;
}

long long ManagedMemoryStream::WriteLine(std::string& text)
{
    // The line is ended by a zero byte, not by a line break, just as in the string Write.
    Append(text.c_str(), static_cast<long long>(text.size()) + 1);
    return m_size;
}

long long ManagedMemoryStream::Read(std::wstring& text)
{
    MemoryStream::Read(text);
    // The result is the position after the text, not the bytes consumed that the base version
    // returns.
    return m_cursor;
}

void ManagedMemoryStream::Copy(unsigned char* data, long long count)
{
    // Never reads more than the caller said it has.
    const long long n = count < m_size ? count : m_size;
    if (data != nullptr && n > 0) {
        // Overwrites from the first byte without growing the stream or moving the cursor: with a
        // size of 4 and a count of 6, 4 bytes are copied.
        std::memcpy(m_storage.data(), data, static_cast<size_t>(n));
    }
}

long long ManagedMemoryStream::WriteString(std::string const& text)
{
    // The text is stored with its length in front and no terminating zero: abc becomes 03 61 62
    // 63. A single byte can express lengths up to 255.
    const unsigned char length = static_cast<unsigned char>(text.size() & 0xFF);
    Append(&length, 1);
    if (!text.empty()) {
        Append(text.data(), static_cast<long long>(text.size()));
    }
    return m_size;
}

// ------------------------------------------------------------------ FileStream

FileStream::FileStream() : m_file(nullptr), m_open(false), m_size(0) {}

FileStream::FileStream(const char* path, const char* mode) : m_file(nullptr), m_open(false), m_size(0)
{
    Open(path, mode);
}

FileStream::~FileStream() {}

bool FileStream::Open(const char* path, const char* mode)
{
    if (m_file != nullptr) {
        Close(); // a second Open must not leak the first file
    }
    if (path == nullptr || mode == nullptr) {
        return false;
    }
    m_file = std::fopen(path, mode);
    if (m_file == nullptr) {
        return false;
    }
    m_open = true;
    m_size = 0;
    // The length is found by seeking to the end; if that fails, it stays 0. GetSize and IsEOF work
    // from this value, which Write does not update.
    if (fseeko(m_file, 0, SEEK_END) == 0) {
        const off_t end = ftello(m_file);
        m_size = end > 0 ? static_cast<long long>(end) : 0;
    }
    fseeko(m_file, 0, SEEK_SET);
    return m_open;
}

int FileStream::Close()
{
    int result = 0;
    // Without an open file this gives 0, so closing twice does no harm.
    if (m_file != nullptr) {
        result = std::fclose(m_file);
        m_file = nullptr;
    }
    m_open = false;
    m_size = 0;
    return result;
}

int FileStream::Flush()
{
    return m_file != nullptr ? std::fflush(m_file) : 0;
}

void FileStream::SeekToBegin()
{
    if (m_file != nullptr) {
        fseeko(m_file, 0, SEEK_SET);
    }
}

void FileStream::SeekToEnd()
{
    if (m_file != nullptr) {
        fseeko(m_file, 0, SEEK_END);
    }
}

long long FileStream::SeekTo(long long)
{
    return 0;
}

long long FileStream::SeekTo(long long offset, int origin)
{
    if (m_file == nullptr) {
        return 0;
    }
    // The result is the status from fseeko, 0 for success, and not the new position.
    return fseeko(m_file, static_cast<off_t>(offset), origin);
}

long long FileStream::GetSize()
{
    return m_size;
}

bool FileStream::IsEOF()
{
    return m_file == nullptr || GetTell() >= m_size;
}

long long FileStream::GetTell()
{
    return m_file != nullptr ? static_cast<long long>(ftello(m_file)) : 0;
}

int FileStream::GetError()
{
    // A stream with no file counts as being in error.
    return m_file != nullptr ? std::ferror(m_file) : 1;
}

long long FileStream::Write(void* data, long long count)
{
    if (m_file == nullptr || data == nullptr || count <= 0) {
        return 0;
    }
    // With an item size of 1 the result is a byte count, which is below count when the write was
    // cut short.
    return static_cast<long long>(std::fwrite(data, 1, static_cast<size_t>(count), m_file));
}

long long FileStream::Write(std::string& text)
{
    return Write(const_cast<char*>(text.c_str()), static_cast<long long>(text.size()) + 1);
}

long long FileStream::WriteLine(std::string&)
{
    return 0;
}

long long FileStream::Read(void* data, long long count)
{
    if (m_file == nullptr || data == nullptr || count <= 0) {
        return 0;
    }
    return static_cast<long long>(std::fread(data, 1, static_cast<size_t>(count), m_file));
}

long long FileStream::Read(std::string& text)
{
    text.clear();
    long long n = 0;
    while (!IsEOF()) {
        // The value is held in an int so that a 0xFF byte can be told from EOF.
        const int c = std::fgetc(m_file);
        if (c == EOF) {
            break;
        }
        // The zero byte is stored before the loop ends, so 61 62 00 gives a text of three
        // characters and the result 3; MemoryStream leaves that byte out of the text.
        text.push_back(static_cast<char>(c));
        ++n;
        if (c == 0) {
            break;
        }
    }
    return n;
}

long long FileStream::ReadLine(std::string& text, long long)
{
    text.clear();
    if (m_file == nullptr) {
        return 0;
    }
    long long n = 0;
    for (;;) {
        const int c = std::fgetc(m_file);
        if (c == EOF) {
            break;
        }
        ++n;
        // Only a carriage return (13) ends a line; a line feed on its own becomes part of the
        // text. The bytes of ab, CR and LF give ab and the result 4, and a blank line gives 2, so
        // 0 means that nothing was left.
        if (c == 13) {
            // The line feed of a CR LF pair.
            if (std::fgetc(m_file) != EOF) {
                ++n;
            }
            break;
        }
        text.push_back(static_cast<char>(c));
    }
    return n;
}

// ---------------------------------------------------------------- MemoryBuffer

int MemoryBuffer::Clear()
{
    const int size = m_size;
    // m_kind records how the block was allocated, and the release has to match: kinds 0 to 2 use
    // array delete, 3 the aligned free. For other kinds the pointer is dropped without being
    // freed. Resetting the fields makes a second Clear harmless, and the result is the size held
    // before.
    if (m_kind >= 0 && m_kind <= 2) {
        delete[] m_data;
    } else if (m_kind == 3) {
        TarvoFreeAlignedMemory(m_data);
    }
    m_kind = 0;
    m_size = 0;
    m_data = nullptr;
    return size;
}

} // namespace tarvo
