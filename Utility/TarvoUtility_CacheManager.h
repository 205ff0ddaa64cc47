#ifndef TARVOUTILITY_CACHEMANAGER_H
#define TARVOUTILITY_CACHEMANAGER_H

#include <string>

#include "Utility/TarvoUtility_Thread.h"

namespace tarvo {

class SmallFileSystem;

// Reads from a primary and then a secondary store, copying what the
// secondary has into the primary, and writes to the primary. Opening creates
// no store, so a handler as built here has none and every read and write
// answers -1.
class CacheHandler {
public:
    explicit CacheHandler(int megabytes);
    virtual ~CacheHandler();

    // 2 when a primary store exists; otherwise keeps dir + "tarvo3d" as the
    // cache path and answers -1.
    int Open(std::string& dir, bool);
    void Close();
    // 0 with data (a new[] buffer for the caller) and size, else -1.
    int Read(const char* name, unsigned char*& data, int& size);
    int Write(const char* name, unsigned char* data, int size);

    const std::string& GetCachePath() const { return m_cachePath; }

private:
    CacheHandler(const CacheHandler&) = delete;
    CacheHandler& operator=(const CacheHandler&) = delete;

    Mutex m_mutex;
    int m_sizeLimit;  // bytes
    std::string m_cachePath;
    SmallFileSystem* m_primary = nullptr;
    SmallFileSystem* m_secondary = nullptr;
};

// The cache front the data loader consults: an enable flag, a directory, a
// size, and the handler it creates on first use.
class CacheManager {
public:
    explicit CacheManager(const char* path);
    virtual ~CacheManager();

    bool GetCacheEnable() const { return m_enable; }
    void SetCacheEnable(bool enable) { m_enable = enable; }
    std::string GetCachePath() const { return m_cachePath; }
    void SetCachePath(std::string& path) { m_cachePath = path; }
    void setCacheSize(int megabytes) { m_cacheSize = megabytes; }

    // The handler, created and opened on first use; null while opening
    // fails (every call tries again), which is always the case here.
    CacheHandler* GetCacheFileSystem();
    void CloseAllCache();
    void MoveTo(std::string&) {}

private:
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;

    bool m_enable = false;
    std::string m_cachePath;
    int m_cacheSize = 400;  // megabytes
    CacheHandler* m_handler = nullptr;
    Mutex m_mutex;
};

} // namespace tarvo

#endif
