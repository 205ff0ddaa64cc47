#ifndef TARVOUTILITY_STREAM_H
#define TARVOUTILITY_STREAM_H

#include <cstdio>
#include <string>
#include <vector>

namespace tarvo {

// Abstract byte stream. Wide text travels as 16-bit units, one per character,
// whatever the width of wchar_t, so stored files read the same everywhere.
class TarvoStream {
public:
    virtual ~TarvoStream() {}
    virtual void SeekToBegin() = 0;
    virtual void SeekToEnd() = 0;
    virtual long long SeekTo(long long position) = 0;
    virtual long long SeekTo(long long offset, int origin) = 0;
    virtual long long GetSize() = 0;
    virtual bool IsEOF() = 0;
    virtual long long GetTell() = 0;
    virtual int GetError() = 0;
    virtual long long Write(void* data, long long count) = 0;
    virtual long long Write(std::string& text) = 0;
    virtual long long Write(std::wstring& text) = 0;
    virtual long long WriteLine(std::string& text) = 0;
    virtual long long Read(void* data, long long count) = 0;
    virtual long long Read(std::string& text) = 0;
    virtual long long Read(std::wstring& text) = 0;
    virtual long long ReadLine(std::string& text, long long count) = 0;
};

// Non-owning view of a caller's buffer; writes never grow it.
class MemoryStream : public TarvoStream {
public:
    MemoryStream();
    MemoryStream(unsigned char* buffer, long long size);
    MemoryStream(const MemoryStream& other);
    MemoryStream& operator=(const MemoryStream& other);
    ~MemoryStream() override;

    void SeekToBegin() override;
    void SeekToEnd() override;
    long long SeekTo(long long position) override;
    long long SeekTo(long long offset, int origin) override;
    long long GetSize() override;
    bool IsEOF() override;
    long long GetTell() override;
    int GetError() override;
    long long Write(void* data, long long count) override;
    long long Write(std::string& text) override;
    long long Write(std::wstring& text) override;
    long long WriteLine(std::string& text) override;
    long long Read(void* data, long long count) override;
    long long Read(std::string& text) override;
    long long Read(std::wstring& text) override;
    long long ReadLine(std::string& text, long long count) override;

    virtual long long GetCursor();
    virtual unsigned char* GetBuffer();
    virtual void Attach(unsigned char* buffer, long long size);
    virtual void Resize(long long size);
    virtual void Clear();

protected:
    long long Remaining() const { return m_size - m_cursor; }

    long long m_size;
    long long m_cursor;
    unsigned char* m_buffer;
};

// MemoryStream over storage it owns; writes append at the end.
class ManagedMemoryStream : public MemoryStream {
public:
    ManagedMemoryStream();
    explicit ManagedMemoryStream(long long count);
    ManagedMemoryStream(const unsigned char* data, long long count);
    ManagedMemoryStream(const ManagedMemoryStream& other);
    ManagedMemoryStream& operator=(const ManagedMemoryStream& other);
    ~ManagedMemoryStream() override;

    // Keep the overloads this class does not replace visible.
    using MemoryStream::Read;
    using MemoryStream::Write;

    unsigned char* GetBuffer() override;
    void Attach(unsigned char* data, long long count) override;
    void Resize(long long count) override;
    void Clear() override;
    long long Write(void* data, long long count) override;
    long long Write(std::string& text) override;
    long long Write(std::wstring& text) override;
    long long WriteLine(std::string& text) override;
    long long Read(std::wstring& text) override;

    virtual void Copy(unsigned char* data, long long count);
    virtual long long WriteString(std::string const& text);

private:
    void Append(const void* data, long long count);

    std::vector<unsigned char> m_storage;
};

// C standard I/O stream. The wide-text operations are left abstract.
class FileStream : public TarvoStream {
public:
    FileStream();
    FileStream(const char* path, const char* mode);
    // Owners call Close(); the destructor leaves the file alone.
    ~FileStream() override;

    using TarvoStream::Read;
    using TarvoStream::Write;

    bool Open(const char* path, const char* mode);
    int Close();
    int Flush();

    void SeekToBegin() override;
    void SeekToEnd() override;
    long long SeekTo(long long position) override;
    long long SeekTo(long long offset, int origin) override;
    long long GetSize() override;
    bool IsEOF() override;
    long long GetTell() override;
    int GetError() override;
    long long Write(void* data, long long count) override;
    long long Write(std::string& text) override;
    long long WriteLine(std::string& text) override;
    long long Read(void* data, long long count) override;
    long long Read(std::string& text) override;
    long long ReadLine(std::string& text, long long count) override;

protected:
    FILE* m_file;
    bool m_open;
    long long m_size;
};

// Buffer record released according to how it was allocated.
class MemoryBuffer {
public:
    MemoryBuffer() : m_kind(0), m_data(nullptr), m_size(0) {}
    MemoryBuffer(unsigned char* data, int size, int kind) : m_kind(kind), m_data(data), m_size(size) {}
    // Frees nothing: Clear() does.
    ~MemoryBuffer() {}

    // Kinds 0-2 came from new[], kind 3 from TarvoAllocAlignedMemory; any
    // other kind is not ours to free. Returns the size it had.
    int Clear();

    int m_kind;
    unsigned char* m_data;
    int m_size;
};

} // namespace tarvo

#endif
