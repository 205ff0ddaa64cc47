#include "sitepos_asset_manager.h"

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "Utility/TarvoUtility_FileLoader.h"

struct AAssetManager {
    int unused;
};

struct AAsset {
    FILE* file;
    off_t length;
};

namespace {

AAssetManager g_manager = {0};
std::atomic<size_t> g_read_limit{0};

std::mutex& RootMutex()
{
    // Built on first use, so the mutex and the root also work when another file's static
    // initialiser calls in.
    static std::mutex m;
    return m;
}

std::string& Root()
{
    static std::string root;
    return root;
}

// Assets live inside the package: no absolute names and no way up out of the root.
bool StaysInsideRoot(const char* name)
{
    if (name[0] == '\0' || name[0] == '/') {
        return false;
    }
    const char* part = name;
    for (;;) {
        const char* slash = std::strchr(part, '/');
        size_t length = slash != nullptr ? static_cast<size_t>(slash - part) : std::strlen(part);
        // Just a whole part equal to ".." is refused: "a/../b" fails at its second part, while
        // "a..b" is one part of length 4 and passes.
        if (length == 2 && part[0] == '.' && part[1] == '.') {
            return false;
        }
        if (slash == nullptr) {
            return true;
        }
        part = slash + 1;
    }
}

void SetRoot(const char* dir)
{
    std::lock_guard<std::mutex> lock(RootMutex());
    Root() = dir != nullptr ? dir : "";
}

// A Java host without Android hands over a java.io.File: its path is the
// asset folder. Any other object leaves the folder as it is.
void AdoptRootOfFile(JNIEnv* env, jobject object)
{
    jclass fileClass = env->FindClass("java/io/File");
    if (fileClass == nullptr) {
        // A failed lookup leaves a Java exception pending, which has to be cleared before the
        // caller makes further JNI calls.
        env->ExceptionClear();
        return;
    }
    if (env->IsInstanceOf(object, fileClass)) {
        jmethodID getPath = env->GetMethodID(fileClass, "getPath", "()Ljava/lang/String;");
        jstring path = getPath != nullptr ? static_cast<jstring>(env->CallObjectMethod(object, getPath)) : nullptr;
        // Covers both a failed method lookup and a throwing getPath; in either case the root stays
        // unchanged.
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        } else if (path != nullptr) {
            const char* chars = env->GetStringUTFChars(path, nullptr);
            if (chars != nullptr) {
                SetRoot(chars);
                env->ReleaseStringUTFChars(path, chars);
            }
            env->DeleteLocalRef(path);
        }
    }
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    }
    env->DeleteLocalRef(fileClass);
}

} // namespace

extern "C" {

AAssetManager* AAssetManager_fromJava(JNIEnv* env, jobject assetManager)
{
    if (assetManager == nullptr) {
        return nullptr;
    }
    if (env != nullptr) {
        AdoptRootOfFile(env, assetManager);
    }
    return &g_manager;
}

AAsset* AAssetManager_open(AAssetManager* mgr, const char* filename, int /*mode*/)
{
    if (mgr == nullptr || filename == nullptr || !StaysInsideRoot(filename)) {
        return nullptr;
    }
    std::string path;
    {
        std::lock_guard<std::mutex> lock(RootMutex());
        if (Root().empty()) {
            return nullptr;
        }
        path = Root() + "/" + filename;
    }
    // A FIFO among the assets must not hold the load up, nor a folder or a
    // device pass for an asset.
    FILE* file = tarvo::OpenRegularFile(path.c_str());
    if (file == nullptr) {
        return nullptr;
    }
    struct stat info;
    if (::fstat(fileno(file), &info) != 0) {
        std::fclose(file);
        return nullptr;
    }
    AAsset* asset = new (std::nothrow) AAsset;
    if (asset == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    asset->file = file;
    asset->length = info.st_size;
    return asset;
}

off_t AAsset_getLength(AAsset* asset)
{
    return asset != nullptr ? asset->length : 0;
}

int AAsset_read(AAsset* asset, void* buf, size_t count)
{
    if (asset == nullptr || (buf == nullptr && count > 0)) {
        return -1;
    }
    // The count read is returned as an int, so larger requests are cut to INT_MAX.
    if (count > static_cast<size_t>(INT_MAX)) {
        count = static_cast<size_t>(INT_MAX);
    }
    size_t limit = g_read_limit.load();
    if (limit > 0 && count > limit) {
        count = limit;
    }
    size_t n = std::fread(buf, 1, count, asset->file);
    // Bytes read before an error are still delivered; -1 is returned when there are none.
    if (n == 0 && std::ferror(asset->file)) {
        return -1;
    }
    return static_cast<int>(n);
}

void AAsset_close(AAsset* asset)
{
    if (asset != nullptr) {
        std::fclose(asset->file);
        delete asset;
    }
}

void sitepos_asset_set_read_limit(size_t bytes)
{
    g_read_limit.store(bytes);
}

void sitepos_asset_set_root(const char* dir)
{
    SetRoot(dir);
    // A C host has no Java asset manager to hand over: choosing the folder
    // stands for it.
    if (dir != nullptr) {
        TVO_SetAssetManager(&g_manager);
    }
}

} // extern "C"
