#ifndef TARVOUTILITY_OS_H
#define TARVOUTILITY_OS_H

// Thin portable OS layer: flat calls named after their Win32 counterparts,
// implemented over the C library and POSIX threads. Unless noted, a result of
// 1 means success and 0 failure.

#include <pthread.h>

#include <cstdint>
#include <cstdio>

#include "Utility/TarvoUtility_Memory.h"
#include "Utility/TarvoUtility_Object.h"

// Filled by TVO_FindFirstFile / TVO_FindNextFile; zeroed before each fill.
struct TVO_FIND_DATA {
    uint64_t isDirectory;  // 1 for a directory entry
    char cFileName[256];   // entry name in GBK, NUL-terminated
};

struct TVO_RECT {
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;
};

// Embedded in its owner; not recursive.
typedef pthread_mutex_t TVO_CRITICAL_SECTION;

typedef void* (*TVO_THREAD_START)(void* argument);

extern "C" {

// Access flags of TVO_CreateFile (bits 0x10 and 0x20 are ignored).
enum {
    TVO_FILE_WRITE = 0x202,       // "w"
    TVO_FILE_WRITE_READ = 0x203,  // "w+"
    TVO_FILE_READ = 0x301,        // "r"
    TVO_FILE_READ_WRITE = 0x303,  // "r+"
    TVO_FILE_APPEND = 0x402,      // "a"
    TVO_FILE_APPEND_READ = 0x403  // "a+"
};

// ---- files ----
FILE* TVO_CreateFile(const char* path, int flags);
// Returns the C library's close status (0 when closed); clears *file.
int TVO_CloseFile(FILE** file);
// A short read at end of file is success; out count is stored when given.
int TVO_ReadFile(FILE* file, void* buffer, uint64_t length, uint64_t* read, void* reserved);
// Success only when every one of length (> 0) bytes was written.
int TVO_WriteFile(FILE* file, const void* data, uint64_t length, uint64_t* written, void* reserved);
int TVO_GetFileSize(FILE* file, uint64_t* size);
// origin: 0 start, 1 current, 2 end.
int TVO_SeekFile(FILE* file, int64_t offset, unsigned int origin, int64_t* position);
int TVO_DeleteFile(const char* path);
int TVO_RenameFile(const char* from, const char* to);
int TVO_PathFileExists(const char* path);
// Only tests existence: a regular file also gives 1.
int TVO_PathIsDirectory(const char* path);
int TVO_CopyFile(const char* from, const char* to, int failIfExists);

// ---- directories ----
int TVO_CreateDirectory(const char* path);
int TVO_RemoveDirectory(const char* path);
// Takes the directory itself (no wildcard); yields "." and ".." too.
void* TVO_FindFirstFile(const char* path, TVO_FIND_DATA* data);
int TVO_FindNextFile(void* handle, TVO_FIND_DATA* data);
int TVO_FindClose(void* handle);
int TVO_PathIsRelative(const char* path);

// ---- window stubs ----
int TVO_ScreenToClient(void* window, void* point, void* reserved);
int TVO_GetCursorPos(void* point);
int TVO_GetClientRect(int64_t width, int64_t height, TVO_RECT* rect);
int TVO_GetWindowRect(const int64_t* size, TVO_RECT* rect);

// ---- time and threads ----
void TVO_Sleep(int milliseconds);
uint64_t TVO_GetCurrentThreadId(void);
// Starts a detached thread with a 1 MiB stack; null when it cannot start.
void* TVO_BeginThreadEx(TVO_THREAD_START start, int unused1, void* argument, uint64_t unused2, int unused3,
                        void* unused4);
int TVO_CloseHandle(void* handle);
int TVO_EndThreadex(void* handle);

// Tests drive the engine clock with this; null restores the wall clock.
void TVO_SetTestClock(double (*clock)(void));

// ---- critical sections ----
void TVO_InitializeCriticalSection(TVO_CRITICAL_SECTION* section);
void TVO_EnterCriticalSection(TVO_CRITICAL_SECTION* section);
void TVO_LeaveCriticalSection(TVO_CRITICAL_SECTION* section);
void TVO_DeleteCriticalSection(TVO_CRITICAL_SECTION* section);

// ---- interlocked: with a null mutex the update is a 64-bit atomic ----
int64_t TVO_InterlockedIncrement(int64_t* target, pthread_mutex_t* mutex);
int64_t TVO_InterlockedDecrement(int64_t* target, pthread_mutex_t* mutex);
int64_t TVO_InterlockedExchangeAdd(int64_t* target, int64_t addend, pthread_mutex_t* mutex);
int64_t TVO_InterlockedExchange(int64_t* target, int64_t value, pthread_mutex_t* mutex);

// ---- mutex and semaphore objects ----
void* TVO_CreateMutex(void);
int TVO_CloseMutex(void* mutex);
int TVO_WaitMutex(void* mutex, int unused);
int TVO_ReleaseMutex(void* mutex);
void* TVO_CreatSemaphore(void* attributes, int initialCount, int maximumCount, const char* name);
int TVO_CloseSemaphore(void* semaphore);
// Returns 0 when the count was taken, -1 when not (POSIX convention).
int TVO_WaitSemaphore(void* semaphore, int blocking);
int TVO_ReleaseSemaphore(void* semaphore);

// ---- manual-reset events ----
void* TVO_CreateEvent(void* attributes, int manualReset, int initialState, const char* name);
int TVO_CloseEvent(void* event);
// Releases every thread waiting at the time of the call.
int TVO_SetEvent(void* event);
int TVO_ResetEvent(void* event);
// Waits until the event is set (unless it already is), then clears it.
int TVO_SuspendEvent(void* event);
// 1 when set, 0 on time-out or error; ms < 0 waits without limit.
int TVO_WaitEvent(void* event, int milliseconds);

} // extern "C"

namespace tarvo {

// Wall clock in whole milliseconds since the Unix epoch (or the test clock).
double TVO_TimeGetTime();

int TVO_FindDirectory(void* first, void* second);
TarvoGUID TVO_CreateGuid();
void TVO_CreateGuid(TarvoGUID& guid);

// Formats and discards: a tracing hook with no output.
void TV3DTrace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Number of threads blocked in TVO_WaitEvent on this event since it was last
// set (0 while set); lets a thread owner see its worker parked at its gate.
int EventBlockedWaiterCount(void* event);

} // namespace tarvo

#endif
