/*
 * Implements the file and directory calls over stdio and POSIX, next to window and GUID calls that
 * need no system access. TVO_DeleteFile, TVO_CreateDirectory and TVO_FindFirstFile turn
 * backslashes into slashes first; the other path calls use the path as given. A directory listing
 * is an open DIR passed around as an opaque handle: TVO_FindFirstFile opens it and fills in the
 * first usable entry, TVO_FindNextFile continues, and TVO_FindClose must end it.
 */
#include "Utility/TarvoUtility_OS.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "Utility/TarvoUtility_TextEncoding.h"

namespace {

// Copies path into a zeroed buffer of size bytes with '\\' turned into '/';
// false when it does not fit.
bool NormalisePath(const char* path, char* out, size_t size)
{
    std::memset(out, 0, size);
    if (path == nullptr) {
        return false;
    }
    size_t length = std::strlen(path);
    // Equal length is refused too, because the terminator needs a byte: a 256-byte buffer takes at
    // most 255 characters.
    if (length >= size) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        out[i] = path[i] == '\\' ? '/' : path[i];
    }
    return true;
}

const char* ModeForFlags(int flags)
{
    // Clearing bits 0x10 and 0x20 first makes 0x331 select the same mode as 0x301, "r".
    switch (flags & ~0x30) {
    case 0x202:
        return "w";
    case 0x203:
        return "w+";
    case 0x301:
        return "r";
    case 0x303:
        return "r+";
    case 0x402:
        return "a";
    case 0x403:
        return "a+";
    default:
        return nullptr;
    }
}

// False when the entry's name is not valid UTF-8.
bool FillFindData(const struct dirent* entry, TVO_FIND_DATA* data)
{
    std::memset(data, 0, sizeof(*data));
    data->isDirectory = entry->d_type == DT_DIR ? 1 : 0;
    unsigned short wide[256];
    std::memset(wide, 0, sizeof(wide));
    const char* name = entry->d_name;
    // One unit is kept free so the text stays terminated.
    if (ConvertUTF8toUTF16(name, name + std::strlen(name), wide, wide + 255, 1) != 0) {
        // isDirectory was already set above, and a rejected entry must not leave it behind.
        std::memset(data, 0, sizeof(*data));
        return false;
    }
    TVO_WideCharToMultiByte(data->cFileName, wide, sizeof(data->cFileName));
    return true;
}

// Reads entries until one can be converted; false at the end of the listing.
bool NextConvertibleEntry(DIR* dir, TVO_FIND_DATA* data)
{
    for (;;) {
        // readdir gives null at the end and on an error alike, so both finish the listing.
        struct dirent* entry = readdir(dir);
        if (entry == nullptr) {
            return false;
        }
        // An entry whose name cannot be converted is skipped, not the end.
        if (FillFindData(entry, data)) {
            return true;
        }
    }
}

} // namespace

// ---- files ----

extern "C" FILE* TVO_CreateFile(const char* path, int flags)
{
    const char* mode = ModeForFlags(flags);
    if (mode == nullptr || path == nullptr) {
        return nullptr;
    }
    return std::fopen(path, mode);
}

extern "C" int TVO_CloseFile(FILE** file)
{
    if (file == nullptr || *file == nullptr) {
        return EOF;
    }
    // The stream is unusable after fclose even when that reports an error, so the caller's pointer
    // is cleared either way and a second close yields EOF.
    int status = std::fclose(*file);
    *file = nullptr;
    return status;
}

extern "C" int TVO_ReadFile(FILE* file, void* buffer, uint64_t length, uint64_t* read, void*)
{
    if (file == nullptr || buffer == nullptr) {
        return 0;
    }
    size_t done = std::fread(buffer, 1, static_cast<size_t>(length), file);
    if (read != nullptr) {
        *read = done;
    }
    // Asking for 100 bytes with 40 left stores 40 and returns 1; callers detect the end by the
    // count, not by the result.
    return (done == length || !std::ferror(file)) ? 1 : 0;
}

extern "C" int TVO_WriteFile(FILE* file, const void* data, uint64_t length, uint64_t* written, void*)
{
    if (file == nullptr || data == nullptr) {
        return 0;
    }
    // Counts bytes accepted by stdio, which may still be buffered; a late disk error can first
    // show up in TVO_CloseFile.
    size_t done = std::fwrite(data, 1, static_cast<size_t>(length), file);
    if (written != nullptr) {
        *written = done;
    }
    // A partial write is a failure: the caller's data did not all land.
    return (length > 0 && done == length) ? 1 : 0;
}

extern "C" int TVO_GetFileSize(FILE* file, uint64_t* size)
{
    if (file == nullptr || size == nullptr) {
        return 0;
    }
    // The size is found by seeking to the end, so the current position is remembered here and
    // restored below, even when measuring failed.
    off_t start = ftello(file);
    int ok = 0;
    if (fseeko(file, 0, SEEK_END) == 0) {
        off_t end = ftello(file);
        if (end >= 0) {
            *size = static_cast<uint64_t>(end);
            ok = 1;
        }
    }
    if (start >= 0) {
        fseeko(file, start, SEEK_SET);
    }
    return ok;
}

extern "C" int TVO_SeekFile(FILE* file, int64_t offset, unsigned int origin, int64_t* position)
{
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // origin is unsigned, so this one comparison keeps the table index within 0 to 2.
    if (file == nullptr || origin > 2) {
        return 0;
    }
    int rc = fseeko(file, static_cast<off_t>(offset), kWhence[origin]);
    // Stored even after a failed seek: it then tells where the stream stands, or -1 if that is
    // unknown.
    if (position != nullptr) {
        *position = static_cast<int64_t>(ftello(file));
    }
    return rc == 0 ? 1 : 0;
}

extern "C" int TVO_DeleteFile(const char* path)
{
    char local[256];
    if (!NormalisePath(path, local, sizeof(local))) {
        return 0;
    }
    unsigned short wide[256];
    std::memset(wide, 0, sizeof(wide));
    // Reverses the route of FillFindData, through UTF-16 to UTF-8, so that a name taken from a
    // listing leads back to the bytes on disk.
    TVO_MultiByteToWideChar(wide, local, 256);
    char utf8[256];
    std::memset(utf8, 0, sizeof(utf8));
    unsigned int units = TVO_Wcslen(wide);
    // The end passed is one byte short of the buffer, so the zero fill still terminates the name.
    if (ConvertUTF16toUTF8(wide, wide + units, utf8, utf8 + sizeof(utf8) - 1, 1) != 0) {
        return 0;
    }
    return unlink(utf8) == 0 ? 1 : 0;
}

extern "C" int TVO_RenameFile(const char* from, const char* to)
{
    if (from == nullptr || to == nullptr) {
        return 0;
    }
    return std::rename(from, to) == 0 ? 1 : 0;
}

extern "C" int TVO_PathFileExists(const char* path)
{
    return (path != nullptr && access(path, F_OK) == 0) ? 1 : 0;
}

extern "C" int TVO_PathIsDirectory(const char* path)
{
    return TVO_PathFileExists(path);
}

extern "C" int TVO_CopyFile(const char*, const char*, int)
{
    return 0;
}

// ---- directories ----

extern "C" int TVO_CreateDirectory(const char* path)
{
    // Paths here and in TVO_FindFirstFile may have at most 127 bytes, against 255 in
    // TVO_DeleteFile.
    char local[128];
    if (!NormalisePath(path, local, sizeof(local))) {
        return 0;
    }
    // Creates the last path component only: a missing parent or an existing directory gives 0. The
    // process umask trims the mode.
    return mkdir(local, 0777) == 0 ? 1 : 0;
}

extern "C" int TVO_RemoveDirectory(const char*)
{
    return 0;
}

extern "C" void* TVO_FindFirstFile(const char* path, TVO_FIND_DATA* data)
{
    char local[128];
    if (data == nullptr || !NormalisePath(path, local, sizeof(local))) {
        return nullptr;
    }
    DIR* dir = opendir(local);
    if (dir == nullptr) {
        return nullptr;
    }
    if (!NextConvertibleEntry(dir, data)) {
        // The caller gets no handle in this case and could not close the directory itself.
        closedir(dir);
        return nullptr;
    }
    return dir;
}

extern "C" int TVO_FindNextFile(void* handle, TVO_FIND_DATA* data)
{
    if (handle == nullptr || data == nullptr) {
        return 0;
    }
    // A result of 0 leaves the handle open; it still has to go to TVO_FindClose.
    return NextConvertibleEntry(static_cast<DIR*>(handle), data) ? 1 : 0;
}

extern "C" int TVO_FindClose(void* handle)
{
    if (handle == nullptr) {
        return 0;
    }
    return closedir(static_cast<DIR*>(handle)) == 0 ? 1 : 0;
}

extern "C" int TVO_PathIsRelative(const char*)
{
    return 1;
}

// ---- window stubs ----

extern "C" int TVO_ScreenToClient(void*, void*, void*)
{
    return 1;
}

extern "C" int TVO_GetCursorPos(void*)
{
    return 0;
}

extern "C" int TVO_GetClientRect(int64_t width, int64_t height, TVO_RECT* rect)
{
    if (rect == nullptr) {
        return 0;
    }
    rect->left = 0;
    rect->top = 0;
    rect->right = width;
    rect->bottom = height;
    return 1;
}

extern "C" int TVO_GetWindowRect(const int64_t* size, TVO_RECT* rect)
{
    if (size == nullptr || rect == nullptr) {
        return 0;
    }
    // size holds width, then height. The rectangle starts at 0,0, as for the client area.
    return TVO_GetClientRect(size[0], size[1], rect);
}

// ---- tarvo:: ----

int tarvo::TVO_FindDirectory(void*, void*)
{
    return 0;
}

TarvoGUID tarvo::TVO_CreateGuid()
{
    TarvoGUID guid;
    guid.data1 = 1;
    guid.data2 = 1;
    return guid;
}

void tarvo::TVO_CreateGuid(TarvoGUID&) {}

void tarvo::TV3DTrace(const char* format, ...)
{
    if (format == nullptr) {
        return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer text is cut to fit. The arguments are still read, so they must match the format
    // although nothing is printed.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
}
