#include "Utility/TarvoUtility_DataAccess.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Utility/TarvoUtility_CacheManager.h"
#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_PathHelper.h"
#include "Utility/TarvoUtility_StringHelper.h"

namespace tarvo {

namespace {

const char kSchemeSeparator[] = "://";
const char kFilePrefix[] = "file://";
const char kIdQuery[] = "?id=";
const size_t kMaxPrefixValue = 4095;

// root + name as this platform opens it: the root keeps the '\\' that
// PatchPathString gives it, which the file calls would take as part of a name.
// The name is the caller's and passes unchanged.
std::string UnderRoot(const std::string& root, const char* name)
{
    std::string path = root;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path + name;
}

bool StartsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix differs at its terminating zero, where strncmp stops, so it
    // is not read past its end.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Keeps url in the link and returns the text after "scheme://"; null for a
// null url or another scheme.
const char* TakeUrl(DataLink& link, const char* url, const char* scheme)
{
    if (url == nullptr) {
        return nullptr;
    }
    // Set before the scheme is checked, so m_url is filled even when another scheme makes the
    // result null.
    link.m_url = url;
    std::string prefix = std::string(scheme) + kSchemeSeparator;
    return StartsWith(url, prefix.c_str()) ? url + prefix.size() : nullptr;
}

// Returns -1 for a character that is no digit, since 0 is itself a digit value. 'b' gives 98 - 97
// + 10 = 11.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

// ---- reference counting ----

int64_t ThreadSafeSharedObject::AddRef()
{
    return TVO_InterlockedIncrement(&m_refCount, nullptr);
}

int64_t ThreadSafeSharedObject::Release()
{
    // The new count is kept in a local because m_refCount no longer exists once the object has
    // deleted itself. Objects counted this way must therefore live on the heap.
    int64_t count = TVO_InterlockedDecrement(&m_refCount, nullptr);
    if (count == 0) {
        delete this;
    }
    return count;
}

// ---- local files ----

PlatformFileSystem::PlatformFileSystem(const char* root)
{
    if (root != nullptr) {
        m_root = root;
        // ReadFile and WriteFile join m_root and the name with nothing in between, so the root has
        // to end in a separator before they run. With a null root this is skipped and m_root stays
        // empty.
        PathHelper::PatchPathString(m_root);
    }
}

bool PlatformFileSystem::WriteFile(const char* name, const void* data, unsigned int size)
{
    if (name == nullptr || data == nullptr || size == 0) {
        return false;
    }
    std::string path = UnderRoot(m_root, name);
    PathHelper::CreateDirectory(path.c_str());
    // TVO_SetDataToLocal takes an int length.
    if (size > static_cast<unsigned int>(INT32_MAX)) {
        return false;
    }
    return TVO_SetDataToLocal(path.c_str(), static_cast<const char*>(data), static_cast<int>(size)) == 0;
}

unsigned int PlatformFileSystem::ReadFile(const char* name, void** data)
{
    if (name == nullptr || data == nullptr) {
        return 0;
    }
    std::string path = UnderRoot(m_root, name);
    unsigned char* bytes = nullptr;
    int size = 0;
    if (TVO_GetDataFromLocal(path.c_str(), bytes, size) != 0) {
        delete[] bytes;
        return 0;
    }
    *data = bytes;
    return static_cast<unsigned int>(size);
}

bool PlatformFileSystem::IsFileExist(const char* name)
{
    return PathHelper::PathFileExists(name);
}

bool PlatformFileSystem::DeleteRecord(const char* name)
{
    return PathHelper::DeleteFile(name);
}

// ---- HTTP ----

HttpFileSystem::HttpFileSystem() {}

HttpFileSystem::~HttpFileSystem()
{
    Close();
}

bool HttpFileSystem::Create(const char* address, ServerType serverType)
{
    if (address == nullptr) {
        return false;
    }
    m_server_type = serverType;
    // The handle is built from the description, so it is attempted only after the address has been
    // parsed.
    return TVO_CreateHttpDesc(address, &m_desc) && TVO_CreateHttpHandle(&m_desc, &m_handle) != 0;
}

unsigned int HttpFileSystem::ReadFile(const char* name, void** data)
{
    if (name == nullptr || data == nullptr) {
        return 0;
    }
    // Only the path changes from read to read; the rest of the description and the handle come
    // from Create, which must have succeeded first. Because this changes the store's own state,
    // two threads must not read through one store at the same time.
    m_desc.path = name;
    unsigned char* bytes = nullptr;
    int size = 0;
    if (TVO_GetDataFromHttp(&m_desc, &m_handle, m_server_type, bytes, size) != 0 || size <= 0) {
        return 0;
    }
    *data = bytes;
    return static_cast<unsigned int>(size);
}

void HttpFileSystem::Close()
{
    TVO_DestoryHttpHandle(&m_handle);
}

// ---- distributed stores ----

DistributedFileSystem::~DistributedFileSystem()
{
    // Inside a destructor this call binds to this class's Close, not to an override in a derived
    // class. That Close calls none of the pure virtual hooks, which are no longer available here.
    Close();
}

bool DistributedFileSystem::WriteFile(const char* name, const void* data, unsigned int size)
{
    if (name == nullptr || data == nullptr || size == 0) {
        return false;
    }
    // Of the operations here, only a write asks for a missing sub-store to be created; the others
    // ask for it to be opened and fail if there is none.
    SmallFileSystem* store = GetSubFileSystem(GetFileKey(name), true);
    return store != nullptr && store->WriteFile(name, data, size);
}

unsigned int DistributedFileSystem::ReadFile(const char* name, void** data)
{
    if (name == nullptr || data == nullptr) {
        return 0;
    }
    SmallFileSystem* store = GetSubFileSystem(GetFileKey(name), false);
    return store != nullptr ? store->ReadFile(name, data) : 0;
}

bool DistributedFileSystem::IsFileExist(const char* name)
{
    if (name == nullptr) {
        return false;
    }
    SmallFileSystem* store = GetSubFileSystem(GetFileKey(name), false);
    return store != nullptr && store->IsFileExist(name);
}

bool DistributedFileSystem::DeleteRecord(const char* name)
{
    if (name == nullptr) {
        return false;
    }
    SmallFileSystem* store = GetSubFileSystem(GetFileKey(name), false);
    return store != nullptr && store->DeleteRecord(name);
}

void DistributedFileSystem::FFlush()
{
    for (auto& entry : m_sub_file_systems) {
        entry.second->FFlush();
    }
}

void DistributedFileSystem::Close()
{
    for (auto& entry : m_sub_file_systems) {
        // Sub-stores are deleted outright, whatever their reference count, so a pointer obtained
        // from GetSubFileSystem must not be used after this.
        delete entry.second;
    }
    m_sub_file_systems.clear();
}

SmallFileSystem* DistributedFileSystem::GetSubFileSystem(unsigned long long key, bool create)
{
    auto found = m_sub_file_systems.find(key);
    if (found != m_sub_file_systems.end()) {
        return found->second;
    }
    SmallFileSystem* store = create ? CreateSubFileSystem(key) : OpenSubFileSystem(key);
    // A null result is not recorded. A failed open during a read therefore does not stop a later
    // write from creating the sub-store, and the loops over the table can use each entry
    // unchecked.
    if (store != nullptr) {
        m_sub_file_systems[key] = store;
    }
    return store;
}

// ---- links ----

void DataLinkLocal::ParseUrl(const char* url)
{
    if (url == nullptr) {
        return;
    }
    m_url = url;
    m_load_name = StringHelper::TrimStart(url, kFilePrefix);
}

SmallFileSystem* DataLinkLocal::CreateFileSystem()
{
    return new PlatformFileSystem(m_link_key.c_str());
}

void DataLinkHttp::SplitServerAddress(const char* url, const char* scheme)
{
    const char* rest = TakeUrl(*this, url, scheme);
    if (rest == nullptr) {
        return;
    }
    m_server_type = 0;
    const char* slash = std::strchr(rest, '/');
    if (slash == nullptr) {
        // No '/' after the host: no store can be made for this link.
        return;
    }
    m_link_key.assign(url, slash + 1);
    m_load_name = slash + 1;
}

SmallFileSystem* DataLinkHttp::CreateHttpStore(const std::string& address)
{
    HttpFileSystem* store = new HttpFileSystem();
    if (!store->Create(address.c_str(), m_server_type)) {
        // Dropping the only reference destroys the half-made store, and its destructor closes the
        // handle.
        store->Release();
        return nullptr;
    }
    return store;
}

void DataLinkHttp::ParseUrl(const char* url)
{
    SplitServerAddress(url, "http");
}

SmallFileSystem* DataLinkHttp::CreateFileSystem()
{
    return CreateHttpStore(m_link_key);
}

void DataLinkADS::ParseUrl(const char* url)
{
    SplitServerAddress(url, "ads");
}

SmallFileSystem* DataLinkADS::CreateFileSystem()
{
    // The same server answers over HTTP: "ads" becomes "http".
    std::string address = "http" + (m_link_key.size() > 3 ? m_link_key.substr(3) : std::string());
    return CreateHttpStore(address);
}

void DataLinkDatabase::SplitDatabaseAddress(const char* url, const char* scheme)
{
    const char* rest = TakeUrl(*this, url, scheme);
    if (rest == nullptr) {
        return;
    }
    const char* question = std::strchr(rest, '?');
    const char* id = std::strstr(url, kIdQuery);
    if (question == nullptr || id == nullptr) {
        return;
    }
    m_link_key.assign(url, question + 1);
    m_database_name.assign(rest, question);
    m_load_name = id + std::strlen(kIdQuery);
}

void DataLinkADB::ParseUrl(const char* url)
{
    SplitDatabaseAddress(url, "adb");
}

void DataLinkLDB::ParseUrl(const char* url)
{
    SplitDatabaseAddress(url, "ldb");
}

void DataLinkSDB::ParseUrl(const char* url)
{
    SplitDatabaseAddress(url, "sdb");
}

int TarvoData_GetLinkProtocol(const char* url)
{
    if (url == nullptr) {
        return 0;
    }
    const char* separator = std::strstr(url, kSchemeSeparator);
    if (separator == nullptr) {
        return 1;
    }
    std::string scheme(url, separator);
    static const struct {
        const char* scheme;
        int code;
    } kSchemes[] = {{"ads", 5}, {"root", 2}, {"http", 4}, {"adb", 3},
                    {"ldb", 8}, {"sdb", 9},  {"pkgs", 7}, {"file", 1}};
    // The whole scheme must match, including case, so "https" or "HTTP" finds no entry and gets
    // code 1, as a local path does.
    for (const auto& entry : kSchemes) {
        if (scheme == entry.scheme) {
            return entry.code;
        }
    }
    return 1;
}

DataLink* TarvoDataParseUrl(const char* url)
{
    if (url == nullptr) {
        return nullptr;
    }
    int protocol = TarvoData_GetLinkProtocol(url);
    DataLink* link = nullptr;
    switch (protocol) {
    case 1:
    case 2:
        link = new DataLinkLocal();
        break;
    case 4:
        link = new DataLinkHttp();
        break;
    case 5:
        link = new DataLinkADS();
        break;
    default:
        return nullptr;
    }
    link->ParseUrl(url);
    link->m_protocol = protocol;
    return link;
}

// ---- link manager ----

LinkManager::~LinkManager()
{
    DestroyLink();
}

DataLink* LinkManager::CreateLink(const char* url)
{
    return TarvoDataParseUrl(url);
}

SmallFileSystem* LinkManager::GetFileSystem(DataLink* link)
{
    if (link == nullptr) {
        return nullptr;
    }
    if (!link->GetIsCacheLink()) {
        return link->CreateFileSystem();
    }
    // The thread is part of the key because an HTTP store changes its description on each read, so
    // threads must not share one.
    LinkCahce key(link->m_link_key, TVO_GetCurrentThreadId());
    AutoLock<Mutex> lock(m_mutex);
    SmallFileSystem* store = nullptr;
    auto found = m_links.find(key);
    if (found != m_links.end()) {
        store = found->second;
    } else {
        store = link->CreateFileSystem();
        // A failed creation leaves no entry, so the next call for this key tries again.
        if (store == nullptr) {
            return nullptr;
        }
        m_links.emplace(std::move(key), store);
    }
    // Taken before the lock is left, so the table never holds a store that
    // its user has not yet counted.
    store->AddRef();
    return store;
}

void LinkManager::DestroyLink()
{
    for (auto& entry : m_links) {
        // Releases instead of deleting, so a store that a caller still holds survives until that
        // caller releases it too.
        entry.second->Release();
    }
    m_links.clear();
}

// ---- loaders ----

int DataLoader::Load(LoadResult* result, const char* url, ServerType serverType)
{
    if (url == nullptr || result == nullptr) {
        return 3;
    }
    unsigned char* data = nullptr;
    int size = 0;
    // Stays 1 for a protocol without a case below, such as 7 for "pkgs".
    int code = 1;
    HttpLinkDesc desc;
    switch (TarvoData_GetLinkProtocol(url)) {
    case 1:
    case 2:
        code = GetDataFromLocal(url, data, size);
        break;
    case 4:
        TVO_CreateHttpDesc(url, &desc);
        code = GetDataFromHttp(desc, serverType, data, size);
        break;
    case 5:
        TVO_CreateHttpDesc(url, &desc);
        desc.path += "_ude";
        code = GetDataFromHttp(desc, serverType, data, size);
        break;
    case 3:
    case 8:
    case 9:
        code = GetDataFromPackage(url, data, size);
        break;
    default:
        break;
    }
    // The result is written only on success; after a failure it still holds whatever it held
    // before the call.
    if (code == 0) {
        result->m_status = 0;
        result->m_data = data;
        result->m_size = size;
    }
    return code;
}

void DataLoader::DestroyLoadResult(LoadResult* result)
{
    // Only the buffer is freed; m_status and m_size keep their old values.
    if (result != nullptr) {
        SafeDeleteArraySetNull(result->m_data);
    }
}

int DataLoader::GetDataFromLocal(const char* path, unsigned char*& data, int& size)
{
    return TVO_GetDataFromLocal(path, data, size);
}

int DataLoader::GetDataFromPackage(const char*, unsigned char*&, int&)
{
    return 0;
}

int DataLoader::GetDataFromHttp(HttpLinkDesc& desc, ServerType serverType, unsigned char*& data, int& size)
{
    HttpLinkHandle handle;
    if (TVO_CreateHttpHandle(&desc, &handle) == 0) {
        return 4;
    }
    int code = TVO_GetDataFromHttp(&desc, &handle, serverType, data, size);
    if (code == 0) {
        TVO_DestoryHttpHandle(&handle);
    }
    return code;
}

int DataLoaderEx::Load(LoadResult* result, const char* url, ServerType)
{
    if (url == nullptr || result == nullptr) {
        return 3;
    }
    DataLink* link = m_link_manager != nullptr ? m_link_manager->CreateLink(url) : nullptr;
    if (link == nullptr) {
        result->m_status = 3;
        return 3;
    }
    // Cacheable links go through the cache front when it is enabled and has
    // a handler (as built, it never has one, so the store is always read).
    CacheHandler* cache = nullptr;
    if (link->GetIsCacheLink() && m_cache_manager != nullptr && m_cache_manager->GetCacheEnable()) {
        cache = m_cache_manager->GetCacheFileSystem();
    }
    if (cache != nullptr) {
        unsigned char* cached = nullptr;
        int cachedSize = 0;
        // A hit needs both a zero code and a buffer; anything else falls through to the store.
        if (cache->Read(link->GetLoadName(), cached, cachedSize) == 0 && cached != nullptr) {
            delete link;
            result->m_status = 0;
            result->m_data = cached;
            result->m_size = cachedSize;
            return 0;
        }
    }
    // m_link_manager cannot be null here, since without it link would have been null and the
    // method would have returned above.
    SmallFileSystem* store = m_link_manager->GetFileSystem(link);
    if (store == nullptr) {
        delete link;
        result->m_status = 2;
        return 2;
    }
    void* data = nullptr;
    unsigned int size = store->ReadFile(link->GetLoadName(), &data);
    // The store can go before the bytes are used, because the buffer already belongs to this
    // method. A cached store lives on through the table's own reference, while an uncached one is
    // destroyed here.
    store->Release();
    // LoadResult holds the size as an int, so a larger count is treated as a failed read.
    if (size == 0 || size > static_cast<unsigned int>(INT32_MAX)) {
        delete link;
        delete[] static_cast<unsigned char*>(data);
        result->m_status = 2;
        return 2;
    }
    if (cache != nullptr) {
        cache->Write(link->GetLoadName(), static_cast<unsigned char*>(data), static_cast<int>(size));
    }
    // Deleted only after the last use of GetLoadName, whose pointer refers to a string inside the
    // link.
    delete link;
    result->m_status = 0;
    result->m_data = static_cast<unsigned char*>(data);
    result->m_size = static_cast<int>(size);
    return 0;
}

// ---- query values ----

bool uni_get_prefix_value(const char* text, const std::string& prefix, std::string& value)
{
    value.clear();
    if (text == nullptr) {
        return false;
    }
    const char* found = std::strstr(text, prefix.c_str());
    if (found == nullptr) {
        return false;
    }
    const char* start = found + prefix.size();
    size_t length = std::strcspn(start, "&");
    if (length > kMaxPrefixValue) {
        length = kMaxPrefixValue;
    }
    std::string raw(start, length);
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            value += raw[i];
            continue;
        }
        if (i + 2 >= raw.size()) {
            break;  // a '%' needs two characters after it
        }
        const int high = HexDigit(raw[i + 1]);
        const int low = HexDigit(raw[i + 2]);
        if (high >= 0 && low >= 0) {
            value += static_cast<char>(high * 16 + low);
        } else {
            // Not an escape: no byte to make of it, so the text stays.
            value.append(raw, i, 3);
        }
        i += 2;
    }
    return true;
}

} // namespace tarvo
