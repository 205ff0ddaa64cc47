#ifndef SITEPOS_ASSET_MANAGER_H
#define SITEPOS_ASSET_MANAGER_H

// Stand-in for the Android asset manager: "assets" are the regular files
// under one folder that the host or a test chooses with sitepos_asset_set_root.

#include <jni.h>

#include <cstddef>
#include <sys/types.h>

extern "C" {

typedef struct AAssetManager AAssetManager;
typedef struct AAsset AAsset;

// Open modes; the stand-in reads every asset the same way.
enum {
    AASSET_MODE_BUFFER = 3,
};

// The process-wide manager for any non-null Java object; null for null. With
// an environment, a java.io.File object also sets the asset folder to its path.
AAssetManager* AAssetManager_fromJava(JNIEnv* env, jobject assetManager);

// Null when no root is set, the name leaves the root (absolute or ".."),
// or the name is not a readable regular file.
AAsset* AAssetManager_open(AAssetManager* mgr, const char* filename, int mode);

// Length in bytes as found when the asset was opened.
off_t AAsset_getLength(AAsset* asset);

// Bytes read (0 at the end), or -1 on error.
int AAsset_read(AAsset* asset, void* buf, size_t count);

void AAsset_close(AAsset* asset);

// The folder that holds the assets; null clears it. A folder also hands
// the manager to the library's loader, as setAssetManagerJni does for Java.
void sitepos_asset_set_root(const char* dir);

// Caps the bytes one AAsset_read delivers, as a real asset may; 0 lifts the cap.
void sitepos_asset_set_read_limit(size_t bytes);

} // extern "C"

#endif
