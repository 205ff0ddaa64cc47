#include "Utility/TarvoUtility_FileLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Utility/TarvoUtility_Http.h"
#include "Utility/TarvoUtility_OS.h"

namespace tarvo {

AAssetManager* __assetManager = nullptr;

namespace {

const char kAssetPrefix[] = "assets://";
const size_t kAssetPrefixLength = sizeof(kAssetPrefix) - 1;
const int kReceiveBufferSize = 4096000;
const int kHttpAttempts = 4;
const int kHttpTimeoutSeconds = 2;

} // namespace

// Opens path for reading only when it names a regular file, else null. A FIFO
// would block the open (and then the read) until some writer came; a directory
// or a device is no data file. The kind is looked at before opening, so that
// no device is even opened, and again on the open descriptor, in case the
// entry was replaced in between; the open itself never waits.
FILE* OpenRegularFile(const char* path)
{
    struct stat before;
    if (::stat(path, &before) != 0 || !S_ISREG(before.st_mode)) {
        return nullptr;
    }
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Reads of a regular file do not heed the flag; drop it all the same.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    FILE* file = ::fdopen(fd, "r");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

int TVO_GetDataFromAsset(const char* name, unsigned char*& data, int& size)
{
    if (__assetManager == nullptr || name == nullptr) {
        return 2;
    }
    AAsset* asset = AAssetManager_open(__assetManager, name, AASSET_MODE_BUFFER);
    if (asset == nullptr) {
        return 2;
    }
    off_t length = AAsset_getLength(asset);
    if (length < 0 || length > INT_MAX) {
        AAsset_close(asset);
        return 1;
    }
    data = new (std::nothrow) unsigned char[static_cast<size_t>(length)];
    if (data == nullptr) {
        AAsset_close(asset);
        return 1;
    }
    // A read may deliver fewer bytes than asked for: go on until every byte
    // is in or the asset ends.
    off_t got = 0;
    while (got < length) {
        int n = AAsset_read(asset, data + got, static_cast<size_t>(length - got));
        if (n <= 0) {
            break;
        }
        got += n;
    }
    AAsset_close(asset);
    if (got != length) {
        // A partial asset is no asset: the caller would parse cut data.
        delete[] data;
        data = nullptr;
        return 1;
    }
    size = static_cast<int>(length);
    return 0;
}

} // namespace tarvo

extern "C" {

void TVO_SetAssetManager(AAssetManager* manager)
{
    tarvo::__assetManager = manager;
}

int TVO_GetDataFromLocal(const char* path, unsigned char*& data, int& size)
{
    if (path == nullptr) {
        return 3;
    }
    if (std::strncmp(path, tarvo::kAssetPrefix, tarvo::kAssetPrefixLength) == 0) {
        return tarvo::TVO_GetDataFromAsset(path + tarvo::kAssetPrefixLength, data, size);
    }
    FILE* file = tarvo::OpenRegularFile(path);
    if (file == nullptr) {
        return 2;
    }
    uint64_t fileSize = 0;
    // The size travels as int: larger files cannot be reported.
    if (TVO_GetFileSize(file, &fileSize) == 0 || fileSize == 0 || fileSize > static_cast<uint64_t>(INT_MAX)) {
        TVO_CloseFile(&file);
        return 1;
    }
    data = new (std::nothrow) unsigned char[static_cast<size_t>(fileSize)];
    if (data == nullptr) {
        TVO_CloseFile(&file);
        return 1;
    }
    uint64_t got = 0;
    int ok = TVO_ReadFile(file, data, fileSize, &got, nullptr);
    TVO_CloseFile(&file);
    if (ok == 0 || got != fileSize) {
        // Freed here so that no caller leaks it or parses a cut file.
        delete[] data;
        data = nullptr;
        return 1;
    }
    size = static_cast<int>(got);
    return 0;
}

int TVO_SetDataToLocal(const char* path, const char* data, int length)
{
    if (path == nullptr) {
        return 3;
    }
    // "w" once the ignored bits are masked off: create or truncate.
    FILE* file = TVO_CreateFile(path, 0x212);
    if (file == nullptr) {
        return 2;
    }
    uint64_t count = length > 0 ? static_cast<uint64_t>(length) : 0;
    // Succeeds only when all of count (> 0) bytes were written.
    int ok = TVO_WriteFile(file, data, count, nullptr, nullptr);
    // Buffered bytes reach the file only when it is closed, so a failed close loses them.
    int closed = TVO_CloseFile(&file);
    return ok != 0 && closed == 0 ? 0 : 1;
}

bool TVO_CreateHttpDesc(const char* url, tarvo::HttpLinkDesc* desc)
{
    if (url == nullptr || desc == nullptr) {
        return false;
    }
    const char* separator = std::strstr(url, "://");
    if (separator == nullptr) {
        return false;
    }
    size_t schemeLength = static_cast<size_t>(separator - url);
    bool http = schemeLength == 4 && std::strncmp(url, "http", 4) == 0;
    bool ads = schemeLength == 3 && std::strncmp(url, "ads", 3) == 0;
    if (!http && !ads) {
        return false;
    }
    const char* hostStart = separator + 3;
    const char* slash = std::strchr(hostStart, '/');
    std::string hostPart = slash != nullptr ? std::string(hostStart, slash) : std::string(hostStart);
    desc->path = slash != nullptr ? std::string(slash + 1) : std::string();
    size_t colon = hostPart.find(':');
    if (colon != std::string::npos) {
        desc->host = hostPart.substr(0, colon);
        desc->port = static_cast<int32_t>(std::atol(hostPart.c_str() + colon + 1));
    } else {
        desc->host = hostPart;
        desc->port = 80;
    }
    return true;
}

int TVO_CreateHttpHandle(tarvo::HttpLinkDesc* /*desc*/, tarvo::HttpLinkHandle* /*handle*/)
{
    return 1;
}

int TVO_DestoryHttpHandle(tarvo::HttpLinkHandle* /*handle*/)
{
    return 1;
}

int TVO_GetDataFromHttp(tarvo::HttpLinkDesc* desc, tarvo::HttpLinkHandle* /*handle*/, int /*serverType*/,
                        unsigned char*& data, int& size)
{
    if (desc == nullptr) {
        return 2;
    }
    char* buffer = static_cast<char*>(TarvoNew(tarvo::kReceiveBufferSize));
    if (buffer == nullptr) {
        return 2;
    }
    char address[1024];
    int length = std::snprintf(address, sizeof address, "http://%s:%d/%s", desc->host.c_str(),
                               static_cast<int>(desc->port), desc->path.c_str());
    if (length < 0 || length >= static_cast<int>(sizeof address)) {
        TarvoDelete(buffer);
        return 2;
    }
    for (int attempt = 0; attempt < tarvo::kHttpAttempts; ++attempt) {
        http_setTimeout(tarvo::kHttpTimeoutSeconds);
        int got = http_fetch(address, buffer, tarvo::kReceiveBufferSize);
        if (got > 0) {
            data = reinterpret_cast<unsigned char*>(buffer);
            size = got;
            return 0;
        }
        // The server has answered for good: asking again changes nothing.
        int status = http_getStaut();
        if (status == 204 || status == 400) {
            break;
        }
    }
    TarvoDelete(buffer);
    return 2;
}

} // extern "C"
