#include "Utility/TarvoUtility_PathHelper.h"

#include <algorithm>
#include <cstring>

#include "Utility/TarvoUtility_InteriorIndexHelper.h"
#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_StringHelper.h"

namespace tarvo {

namespace {

const char kSchemeSeparator[] = "://";
const char kIdQuery[] = "?id=";

std::string Text(const char* path)
{
    return path != nullptr ? std::string(path) : std::string();
}

// Position of the last '/' or, when there is none, of the last '\\'.
std::string::size_type LastSeparator(const std::string& path)
{
    // A '/' wins even when a '\\' stands further right: in a/b\c the result is 1, which leaves b\c
    // as the part after it.
    std::string::size_type slash = path.rfind('/');
    return slash != std::string::npos ? slash : path.rfind('\\');
}

// The last '.' when it exists and is not the first character.
std::string::size_type ExtensionDot(const std::string& path)
{
    // A leading dot does not start an extension, so .profile has none, while a.tar.gz gives the
    // dot before gz.
    std::string::size_type dot = path.rfind('.');
    return dot != std::string::npos && dot != 0 ? dot : std::string::npos;
}

// The first '\\' from start, or the first '/' when no '\\' follows.
std::string::size_type NextSeparator(const std::string& path, std::string::size_type start)
{
    std::string::size_type backslash = path.find('\\', start);
    return backslash != std::string::npos ? backslash : path.find('/', start);
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first because the unsigned subtraction would wrap if tail were longer
    // than text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

enum EntryFilter { kAnyEntry, kExtensionAfterDot, kLastThreeCharacters };

// Walks the entries of dir (patched with a trailing separator) and calls
// visit(d + name), d with '/' for every separator, for each one the filter
// lets through; "." and ".." never.
// The search patterns of the listing calls ("*.ext", "*.*") are applied here
// because the OS layer opens plain directories only.
template <typename Visit>
void ForEachEntry(const char* dir, EntryFilter filter, const std::string& ext, Visit visit)
{
    std::string d = dir;
    PathHelper::PatchPathString(d);
    TVO_FIND_DATA data;
    void* handle = TVO_FindFirstFile(d.c_str(), &data);
    if (handle == nullptr) {
        return;
    }
    // The paths handed out must open: the '\\' that PatchPathString appends
    // would be read as part of the file name.
    std::string base = d;
    std::replace(base.begin(), base.end(), '\\', '/');
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") {
            continue;
        }
        bool take = true;
        if (filter == kExtensionAfterDot) {
            take = EndsWith(name, "." + ext);
        } else if (filter == kLastThreeCharacters) {
            take = name.size() >= 3 && name.compare(name.size() - 3, 3, ext) == 0;
        }
        if (take) {
            visit(base + name);
        }
    } while (TVO_FindNextFile(handle, &data) != 0);
    TVO_FindClose(handle);
}

// The block's first 64-bit value; a shorter block is read as far as it goes.
long long LeadingValue(const DataBlock& block)
{
    long long value = 0;
    if (block.GetData() != nullptr) {
        size_t count = block.GetSize() < sizeof value ? block.GetSize() : sizeof value;
        // memcpy works for any alignment of the block. On a little-endian machine the two bytes 01
        // 02 give 0x0201, which is 513.
        std::memcpy(&value, block.GetData(), count);
    }
    return value;
}

bool IsQueryProtocol(int protocol)
{
    // These are the codes of adb, pkg, pkgs, ldb and sdb, whose addresses carry the id after ?id=.
    // The ads scheme (5) stays out because it is given &id= instead.
    return protocol == 3 || (protocol >= 6 && protocol <= 9);
}

} // namespace

bool PathHelper::PathIsDirectory(const char* path)
{
    return path != nullptr && TVO_PathIsDirectory(path) != 0;
}

bool PathHelper::PathFileExists(const char* path)
{
    return path != nullptr && TVO_PathFileExists(path) != 0;
}

bool PathHelper::DeleteFile(const char* path)
{
    return path != nullptr && TVO_DeleteFile(path) != 0;
}

bool PathHelper::CopyFile(const char* source, const char* destination, bool failIfExists)
{
    return source != nullptr && destination != nullptr &&
           TVO_CopyFile(source, destination, failIfExists ? 1 : 0) != 0;
}

bool PathHelper::RenameFile(const char* from, const char* to)
{
    return from != nullptr && to != nullptr && TVO_RenameFile(from, to) != 0;
}

bool PathHelper::PathIsRelative(const char* path)
{
    return path != nullptr && TVO_PathIsRelative(path) != 0;
}

bool PathHelper::CreateDirectory(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    if (PathIsDirectory(path)) {
        return true;
    }
    std::string text = path;
    bool ok = true;
    for (std::string::size_type at = NextSeparator(text, 0); at != std::string::npos;
         at = NextSeparator(text, at + 1)) {
        if (TVO_CreateDirectory(text.substr(0, at).c_str()) == 0) {
            ok = false;
        }
    }
    return ok;
}

bool PathHelper::DeleteDirectory(const char* path)
{
    if (path == nullptr) {
        return false;
    }
    bool ok = true;
    // One entry that cannot be deleted does not stop the walk; it only turns the final result
    // false.
    ForEachEntry(path, kAnyEntry, std::string(), [&ok](const std::string& entry) {
        if (!DeleteFile(entry.c_str())) {
            ok = false;
        }
    });
    if (TVO_RemoveDirectory(path) == 0) {
        ok = false;
    }
    return ok;
}

bool PathHelper::GetFiles(const char* dir, const char* ext, std::vector<std::string>& out)
{
    if (dir == nullptr || ext == nullptr) {
        return false;
    }
    // A directory that cannot be opened adds nothing and still leads to true; false is kept for
    // null arguments.
    ForEachEntry(dir, kExtensionAfterDot, ext, [&out](const std::string& entry) { out.push_back(entry); });
    return true;
}

bool PathHelper::GetFilesRecursively(const char* dir, const char* ext, std::vector<std::string>& out)
{
    if (dir == nullptr || ext == nullptr) {
        return false;
    }
    ForEachEntry(dir, kLastThreeCharacters, ext, [&out](const std::string& entry) { out.push_back(entry); });
    return true;
}

void PathHelper::PatchPathString(std::string& path)
{
    // An empty path stays empty, since a lone separator would make it point at the root.
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path += '\\';
    }
}

std::string PathHelper::GetDirectoryName(const char* path)
{
    std::string text = Text(path);
    std::string::size_type at = LastSeparator(text);
    // The separator is kept so that a name can be appended directly: a/b.txt gives a/. Text with
    // no separator comes back whole.
    return at != std::string::npos ? text.substr(0, at + 1) : text;
}

std::string PathHelper::GetFileName(const char* path)
{
    std::string text = Text(path);
    std::string::size_type at = LastSeparator(text);
    return at != std::string::npos ? text.substr(at + 1) : text;
}

std::string PathHelper::GetFileExt(const char* path)
{
    std::string text = Text(path);
    std::string::size_type dot = ExtensionDot(text);
    return dot != std::string::npos ? text.substr(dot + 1) : std::string();
}

std::string PathHelper::GetPathWithoutExt(const char* path)
{
    std::string text = Text(path);
    std::string::size_type dot = ExtensionDot(text);
    // Without an extension the result is empty, not the path itself.
    return dot != std::string::npos ? text.substr(0, dot) : std::string();
}

std::string PathHelper::GetFileNameWithoutExt(const char* path)
{
    // Cutting the directory off first keeps a dot in a folder name from being taken for the start
    // of the extension.
    std::string name = GetFileName(path);
    std::string::size_type dot = ExtensionDot(name);
    return dot != std::string::npos ? name.substr(0, dot) : std::string();
}

std::string PathHelper::TrimStart(const char* text, const char* prefix)
{
    return StringHelper::TrimStart(text, prefix);
}

std::string PathHelper::GetAbsolutePath(const char* relative, const char* base)
{
    if (relative == nullptr) {
        return std::string();
    }
    if (PathIsRelative(relative)) {
        // The parts are joined as text: base d/x.txt and relative b.txt give d/b.txt, and a .. in
        // relative stays in the result.
        return GetDirectoryName(TrimStart(base, "file://").c_str()) + relative;
    }
    return relative;
}

std::string PathHelper::GetRelativePath(const char* path, const char* base)
{
    std::string p = TrimStart(path, "file://");
    std::string d = GetDirectoryName(TrimStart(base, "file://").c_str());
    // With path d/e/f.txt and base d/x.txt, d is "d/" and the result is e/f.txt. When d does not
    // occur, the path comes back after the prefix trim alone.
    std::string::size_type at = p.find(d);
    return at != std::string::npos ? p.substr(at + d.size()) : p;
}

int PathHelper::GetLinkProtocol(const char* url)
{
    if (url == nullptr) {
        return 0;
    }
    const char* separator = std::strstr(url, kSchemeSeparator);
    if (separator == nullptr) {
        return std::strncmp(url, ":\\", 2) == 0 ? 4 : 0;
    }
    std::string scheme(url, separator);
    // The scheme must match exactly, case included, so pkgs is never taken for pkg and the order
    // of the entries does not matter. A scheme missing from the table ends up as 4, the code of
    // http.
    static const struct {
        const char* scheme;
        int code;
    } kSchemes[] = {{"ads", 5}, {"root", 2}, {"http", 4}, {"pkg", 6}, {"pkgs", 7},
                    {"adb", 3}, {"ldb", 8},  {"sdb", 9},  {"file", 1}};
    for (const auto& entry : kSchemes) {
        if (scheme == entry.scheme) {
            return entry.code;
        }
    }
    return 4;
}

void PathHelper::GetLinkProtocol(const char* url, std::string& rest, int& protocol)
{
    protocol = GetLinkProtocol(url);
    if (protocol == 1) {
        rest = url + 7;
    } else if (protocol == 3 || protocol == 8 || protocol == 9) {
        rest = url + 5;
    } else if (protocol == 4 && url != nullptr) {
        rest = url;
    }
}

std::string PathHelper::ParseLinkFile(const char* url)
{
    std::string text = Text(url);
    if (!IsQueryProtocol(GetLinkProtocol(url))) {
        return text;
    }
    std::string::size_type at = text.find(kIdQuery);
    return at != std::string::npos && at != 0 ? text.substr(0, at) : text;
}

std::string PathHelper::ParseFileName(const char* url)
{
    std::string text = Text(url);
    int protocol = GetLinkProtocol(url);
    if (protocol == 1 || protocol == 4) {
        return std::string();
    }
    if (!IsQueryProtocol(protocol)) {
        return text;
    }
    std::string::size_type at = text.find(kIdQuery);
    return at != std::string::npos && at != 0 ? text.substr(at + std::strlen(kIdQuery)) : text;
}

std::string PathHelper::AssemblePath(const char* url, const DataBlock& block)
{
    std::string text = Text(url);
    long long value = LeadingValue(block);
    // The code picks the suffix. The ?id= form is the one ParseLinkFile and ParseFileName can
    // split again; codes 0, 2 and 4 leave the address unchanged.
    int protocol = GetLinkProtocol(url);
    if (protocol == 1) {
        return text + InteriorIndexHelper::ToStringA(value);
    }
    if (protocol == 5) {
        return text + "&id=" + StringHelper::FromInt64X(value);
    }
    if (IsQueryProtocol(protocol)) {
        return text + kIdQuery + StringHelper::FromInt64X(value);
    }
    return text;
}

std::string PathHelper::AssemblePath(const char* url, const char* layer, const DataBlock& block)
{
    std::string text = Text(url);
    long long value = LeadingValue(block);
    int protocol = GetLinkProtocol(url);
    switch (protocol) {
    case 1:
        return text + InteriorIndexHelper::ToStringA(value);
    case 4:
        // Code 4 gets a suffix only in this overload; the one without a layer returns such an
        // address unchanged.
        return text + GlobalTileToString(value);
    case 5:
        // With a null layer the result is the same as that of the other overload.
        if (layer != nullptr) {
            text += "&lyr=";
            text += layer;
        }
        return text + "&id=" + StringHelper::FromInt64X(value);
    default:
        break;
    }
    if (IsQueryProtocol(protocol)) {
        return text + "?" + "id=" + StringHelper::FromInt64X(value);
    }
    return text;
}

} // namespace tarvo
