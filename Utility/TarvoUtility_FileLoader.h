#ifndef TARVOUTILITY_FILELOADER_H
#define TARVOUTILITY_FILELOADER_H

// Whole-file loading from local files, packaged assets ("assets://") and HTTP.
// Loaded buffers belong to the caller, who releases them with delete[].
//
// Codes of the local and asset calls: 0 success; 1 empty, unreadable or short
// file, or no memory (for writing: nothing written); 2 cannot be opened (or no
// asset manager; for HTTP: no data after all attempts); 3 null path.

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/sitepos_asset_manager.h"

namespace tarvo {

// The host's asset manager; null until the host hands it over.
extern AAssetManager* __assetManager;

// A parsed "http" or "ads" address.
struct HttpLinkDesc {
    int32_t port = 80;
    std::string host;
    std::string path;  // without the leading '/'
};

// Connection record kept for the data-access framework; the HTTP calls never read it.
struct HttpLinkHandle {
    uint64_t m_reserved0 = 0;
    uint64_t m_reserved1 = 0;
    int32_t m_reserved2 = 0;
    int32_t m_limit = 1000;
};

int TVO_GetDataFromAsset(const char* name, unsigned char*& data, int& size);

// Opens path for reading ("r") only when it names a regular file, without
// waiting on a FIFO; null otherwise.
FILE* OpenRegularFile(const char* path);

} // namespace tarvo

extern "C" {

void TVO_SetAssetManager(AAssetManager* manager);

int TVO_GetDataFromLocal(const char* path, unsigned char*& data, int& size);
int TVO_SetDataToLocal(const char* path, const char* data, int length);

bool TVO_CreateHttpDesc(const char* url, tarvo::HttpLinkDesc* desc);
int TVO_CreateHttpHandle(tarvo::HttpLinkDesc* desc, tarvo::HttpLinkHandle* handle);
int TVO_DestoryHttpHandle(tarvo::HttpLinkHandle* handle);

// Up to four attempts; on success data is the whole receive buffer (unshrunk).
int TVO_GetDataFromHttp(tarvo::HttpLinkDesc* desc, tarvo::HttpLinkHandle* handle, int serverType,
                        unsigned char*& data, int& size);

} // extern "C"

#endif
