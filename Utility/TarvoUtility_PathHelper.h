#ifndef TARVOUTILITY_PATHHELPER_H
#define TARVOUTILITY_PATHHELPER_H

#include <string>
#include <vector>

#include "Utility/TarvoUtility_DataBlock.h"

namespace tarvo {

// Path text, files and directories, and the older grammar of link addresses
// (scheme "://" rest). Text is handled byte by byte; a null path gives false
// or "". The data loader's scheme table (TarvoData_GetLinkProtocol) differs
// from GetLinkProtocol here.
class PathHelper {
public:
    static bool PathIsDirectory(const char* path);
    static bool PathFileExists(const char* path);
    static bool DeleteFile(const char* path);
    static bool CopyFile(const char* source, const char* destination, bool failIfExists);
    static bool RenameFile(const char* from, const char* to);
    static bool PathIsRelative(const char* path);
    // Creates every directory named by a prefix ending just before a '\\'
    // or '/'; false as soon as one of them could not be made (also when it
    // already existed).
    static bool CreateDirectory(const char* path);
    // Deletes the directory's entries, then the directory (which the OS
    // layer never removes, so the result is false).
    static bool DeleteDirectory(const char* path);
    // Appends dir + name for every entry named "*." + ext.
    static bool GetFiles(const char* dir, const char* ext, std::vector<std::string>& out);
    // Appends dir + name for every entry whose last three characters are ext;
    // subdirectories are not entered.
    static bool GetFilesRecursively(const char* dir, const char* ext, std::vector<std::string>& out);

    // Appends '\\' to a non-empty path that ends in neither separator.
    static void PatchPathString(std::string& path);
    static std::string GetDirectoryName(const char* path);
    static std::string GetFileName(const char* path);
    static std::string GetFileExt(const char* path);
    static std::string GetPathWithoutExt(const char* path);
    static std::string GetFileNameWithoutExt(const char* path);
    static std::string TrimStart(const char* text, const char* prefix);
    static std::string GetAbsolutePath(const char* relative, const char* base);
    static std::string GetRelativePath(const char* path, const char* base);

    static int GetLinkProtocol(const char* url);
    static void GetLinkProtocol(const char* url, std::string& rest, int& protocol);
    static std::string ParseLinkFile(const char* url);
    static std::string ParseFileName(const char* url);
    // url plus a suffix built from the 64-bit value at the start of the block
    // (missing bytes count as zero).
    static std::string AssemblePath(const char* url, const DataBlock& block);
    static std::string AssemblePath(const char* url, const char* layer, const DataBlock& block);
};

} // namespace tarvo

#endif
