/*
 * Puts a two-level file cache behind a handler made on demand. CacheManager builds a CacheHandler
 * and keeps it only if Open answers 0, which the Open here does not do. With stores present, a
 * read tries the primary, then the secondary, and copies a secondary hit forward so that the next
 * read can find it in the primary.
 */
#include "Utility/TarvoUtility_CacheManager.h"

#include "Utility/TarvoUtility_DataAccess.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

CacheHandler::CacheHandler(int megabytes) : m_sizeLimit(MegabytesToBytes(megabytes))
{
}

CacheHandler::~CacheHandler()
{
    SafeDeleteSetNull(m_primary);
    SafeDeleteSetNull(m_secondary);
}

int CacheHandler::Open(std::string& dir, bool)
{
    if (m_primary != nullptr) {
        return 2;
    }
    // No separator is added, so dir must bring its own: "cache/" gives "cache/tarvo3d".
    m_cachePath = dir + "tarvo3d";
    return -1;
}

void CacheHandler::Close()
{
    if (m_primary != nullptr) {
        m_primary->Close();
    }
    if (m_secondary != nullptr) {
        m_secondary->Close();
    }
}

int CacheHandler::Read(const char* name, unsigned char*& data, int& size)
{
    AutoLock<Mutex> lock(m_mutex);
    if (m_primary == nullptr) {
        return -1;
    }
    void* bytes = data;
    unsigned count = m_primary->ReadFile(name, &bytes);
    if (count == 0 && m_secondary != nullptr) {
        count = m_secondary->ReadFile(name, &bytes);
        if (count > 0) {
            m_primary->WriteFile(name, bytes, count);
        }
    }
    data = static_cast<unsigned char*>(bytes);
    size = static_cast<int>(count);
    // Zero bytes means a miss, so an entry stored empty also answers -1.
    return size != 0 ? 0 : -1;
}

int CacheHandler::Write(const char* name, unsigned char* data, int size)
{
    AutoLock<Mutex> lock(m_mutex);
    if (m_primary == nullptr || size < 0) {
        return -1;
    }
    return m_primary->WriteFile(name, data, static_cast<unsigned>(size)) ? 0 : -1;
}

CacheManager::CacheManager(const char* path) : m_cachePath(path != nullptr ? path : "") {}

CacheManager::~CacheManager()
{
    CloseAllCache();
    SafeDeleteSetNull(m_handler);
}

CacheHandler* CacheManager::GetCacheFileSystem()
{
    AutoLock<Mutex> lock(m_mutex);
    if (m_handler == nullptr) {
        CacheHandler* handler = new CacheHandler(m_cacheSize);
        // Open takes a non-const reference; passing a copy keeps m_cachePath out of its reach.
        std::string path = m_cachePath;
        if (handler->Open(path, true) != 0) {
            delete handler;
            return nullptr;
        }
        m_handler = handler;
    }
    return m_handler;
}

void CacheManager::CloseAllCache()
{
    if (m_handler != nullptr) {
        m_handler->Close();
    }
}

} // namespace tarvo
