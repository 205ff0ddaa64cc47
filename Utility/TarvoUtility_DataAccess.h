#ifndef TARVOUTILITY_DATAACCESS_H
#define TARVOUTILITY_DATAACCESS_H

// Loading the bytes of a resource by address. An address becomes a DataLink
// (scheme, link key, load name); the LinkManager hands out a file store for
// the link (shared per link key and thread for cacheable links); the loader
// reads the named file from it.
//
// Load codes: 0 success; 2 no store, or the read yielded no bytes; 3 null
// address, or an address that yields no link ("adb", "ldb", "sdb", "pkgs").

#include <cstdint>
#include <map>
#include <string>

#include "Utility/TarvoUtility_FileLoader.h"
#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_Thread.h"

namespace tarvo {

typedef int ServerType;

class CacheManager;

// Reference count changed atomically, so references may be taken and
// dropped on several threads.
class ThreadSafeSharedObject : public SharedObject {
public:
    int64_t AddRef() override;
    // Destroys the object when the count reaches 0; returns the new count.
    int64_t Release() override;
};

// A store of named files. ReadFile returns the byte count (0 on failure) and
// on success a new[] buffer in *data that the caller owns.
class SmallFileSystem : public ThreadSafeSharedObject {
public:
    virtual bool WriteFile(const char* name, const void* data, unsigned int size) = 0;
    virtual unsigned int ReadFile(const char* name, void** data) = 0;
    virtual bool IsFileExist(const char* name) = 0;
    virtual bool DeleteFile() = 0;
    virtual bool RenameFile(const char* name) = 0;
    virtual bool DeleteRecord(const char* name) = 0;
    virtual void FFlush() = 0;
    virtual int64_t GetFileSize() = 0;
    virtual void Close() = 0;
};

// Files under a root folder (the root gets a trailing '\\' unless it ends in
// a separator). IsFileExist and DeleteRecord take the name as it is.
class PlatformFileSystem : public SmallFileSystem {
public:
    explicit PlatformFileSystem(const char* root);

    bool WriteFile(const char* name, const void* data, unsigned int size) override;
    unsigned int ReadFile(const char* name, void** data) override;
    bool IsFileExist(const char* name) override;
    bool DeleteFile() override { return true; }
    bool RenameFile(const char*) override { return false; }
    bool DeleteRecord(const char* name) override;
    void FFlush() override {}
    int64_t GetFileSize() override { return 0; }
    void Close() override {}

    std::string m_root;
};

// Files below one HTTP server address; read-only (writes are accepted and dropped).
class HttpFileSystem : public SmallFileSystem {
public:
    HttpFileSystem();
    ~HttpFileSystem() override;

    // False for a null address or one that is not "http" or "ads".
    bool Create(const char* address, ServerType serverType);

    bool WriteFile(const char*, const void*, unsigned int) override { return true; }
    unsigned int ReadFile(const char* name, void** data) override;
    bool IsFileExist(const char*) override { return true; }
    bool DeleteFile() override { return true; }
    bool RenameFile(const char*) override { return false; }
    bool DeleteRecord(const char*) override { return true; }
    void FFlush() override {}
    int64_t GetFileSize() override { return 0; }
    void Close() override;

    HttpLinkDesc m_desc;
    HttpLinkHandle m_handle;
    ServerType m_server_type = 0;
};

// Files spread over sub-stores chosen by a key derived from the file name.
class DistributedFileSystem : public SmallFileSystem {
public:
    ~DistributedFileSystem() override;

    bool WriteFile(const char* name, const void* data, unsigned int size) override;
    unsigned int ReadFile(const char* name, void** data) override;
    bool IsFileExist(const char* name) override;
    bool DeleteFile() override { return true; }
    bool RenameFile(const char*) override { return false; }
    bool DeleteRecord(const char* name) override;
    void FFlush() override;
    // Deletes every sub-store and empties the table.
    void Close() override;

    // The recorded sub-store of key, else a created or opened one (recorded
    // when there is one).
    virtual SmallFileSystem* GetSubFileSystem(unsigned long long key, bool create);
    virtual unsigned long long GetFileKey(const char* name) = 0;
    virtual SmallFileSystem* CreateSubFileSystem(unsigned long long key) = 0;
    virtual SmallFileSystem* OpenSubFileSystem(unsigned long long key) = 0;

    std::map<unsigned long long, SmallFileSystem*> m_sub_file_systems;
};

// A parsed address; lives for one load.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink() {}

    virtual void ParseUrl(const char* url) = 0;
    // A new store (count 1) or null.
    virtual SmallFileSystem* CreateFileSystem() = 0;

    const char* GetLoadName() const { return m_load_name.c_str(); }
    const char* GetLinkKey() const { return m_link_key.c_str(); }
    bool GetIsCacheLink() const { return m_is_cache_link; }

    int m_protocol = 0;
    std::string m_url;
    std::string m_link_key;
    std::string m_load_name;
    bool m_is_cache_link = false;
    ServerType m_server_type = 0;
};

// A local path, with or without "file://".
class DataLinkLocal : public DataLink {
public:
    void ParseUrl(const char* url) override;
    SmallFileSystem* CreateFileSystem() override;
};

// "http://host[:port]/name": the link key is the address up to the host's '/'.
class DataLinkHttp : public DataLink {
public:
    DataLinkHttp() { m_is_cache_link = true; }
    void ParseUrl(const char* url) override;
    SmallFileSystem* CreateFileSystem() override;

protected:
    void SplitServerAddress(const char* url, const char* scheme);
    SmallFileSystem* CreateHttpStore(const std::string& address);
};

// "ads://host/name", fetched over HTTP from the same host.
class DataLinkADS : public DataLinkHttp {
public:
    void ParseUrl(const char* url) override;
    SmallFileSystem* CreateFileSystem() override;
};

// "scheme://database?id=name": recognised but not loadable.
class DataLinkDatabase : public DataLink {
public:
    SmallFileSystem* CreateFileSystem() override { return nullptr; }

    std::string m_database_name;

protected:
    void SplitDatabaseAddress(const char* url, const char* scheme);
};

class DataLinkADB : public DataLinkDatabase {
public:
    void ParseUrl(const char* url) override;
};

class DataLinkLDB : public DataLinkDatabase {
public:
    void ParseUrl(const char* url) override;
};

class DataLinkSDB : public DataLinkDatabase {
public:
    void ParseUrl(const char* url) override;
};

// Key of a shared store: link key and the whole identity of the thread
// that uses it. Ordered by thread, then by link key.
struct LinkCahce {
    LinkCahce() = default;
    LinkCahce(const std::string& linkKey, uint64_t thread) : m_link_key(linkKey), m_thread(thread) {}

    bool operator<(const LinkCahce& other) const
    {
        if (m_thread != other.m_thread) {
            return m_thread < other.m_thread;
        }
        return m_link_key < other.m_link_key;
    }

    std::string m_link_key;
    uint64_t m_thread = 0;
};

class LinkManager {
public:
    LinkManager() = default;
    virtual ~LinkManager();

    // A new link for url, or null.
    DataLink* CreateLink(const char* url);
    // A store with one reference for the caller, or null. Cache links share
    // one store per link key and thread; other links get a new one per call.
    SmallFileSystem* GetFileSystem(DataLink* link);
    // Drops the table's references; only while nothing else uses the manager.
    void DestroyLink();

    std::map<LinkCahce, SmallFileSystem*> m_links;
    Mutex m_mutex;

private:
    LinkManager(const LinkManager&) = delete;
    LinkManager& operator=(const LinkManager&) = delete;
};

// The bytes of one load; the caller owns m_data (delete[] or DestroyLoadResult).
struct LoadResult {
    int m_status = 0;
    unsigned char* m_data = nullptr;
    int m_size = 0;
};

class DataLoader {
public:
    virtual ~DataLoader() {}

    // Reads by scheme without file stores: local paths whole, "http" and
    // "ads" (with "_ude" appended to the path) by download; database schemes
    // succeed with no data, "pkg"/"pkgs" fail with 1.
    virtual int Load(LoadResult* result, const char* url, ServerType serverType);

    static void DestroyLoadResult(LoadResult* result);

    int GetDataFromLocal(const char* path, unsigned char*& data, int& size);
    int GetDataFromPackage(const char* path, unsigned char*& data, int& size);
    // 4 when no connection handle can be made, else the download's code.
    int GetDataFromHttp(HttpLinkDesc& desc, ServerType serverType, unsigned char*& data, int& size);
};

// Loads through the link manager's file stores. Neither pointer is owned.
class DataLoaderEx : public DataLoader {
public:
    DataLoaderEx(LinkManager* linkManager, CacheManager* cacheManager)
        : m_link_manager(linkManager), m_cache_manager(cacheManager)
    {
    }

    // The server type is not used: links carry their own. On failure only
    // the result's status is written (nothing at all for a null url).
    int Load(LoadResult* result, const char* url, ServerType serverType) override;

    LinkManager* m_link_manager;
    CacheManager* m_cache_manager;
};

// Protocol code of an address: "ads" 5, "root" 2, "http" 4, "adb" 3,
// "ldb" 8, "sdb" 9, "pkgs" 7, "file" 1; any other scheme or none at all 1.
int TarvoData_GetLinkProtocol(const char* url);
// A new link for protocols 1, 2, 4 and 5, else null.
DataLink* TarvoDataParseUrl(const char* url);

// The percent-decoded value after the first occurrence of prefix, up to the
// next '&'; false (and an empty value) when prefix does not occur. A '%' with
// two hexadecimal digits becomes that byte; with two other characters the
// three stay as they are.
bool uni_get_prefix_value(const char* text, const std::string& prefix, std::string& value);

} // namespace tarvo

#endif
