// ION memory: the client library `libion` and its extension `libion_qel`.
// Unless said otherwise, a call returns 0 on success and a negative value, with errno, on failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default)

using ion_user_handle_t = int;

/// Allocation flags for a cached buffer with explicit synchronisation; 0 asks for an uncached one.
inline constexpr unsigned kIonFlagsCached = 0x3;

struct ion_heap_data {
    char name[32];
    uint32_t type;
    uint32_t heap_id;
    uint32_t reserved[3];
};
static_assert(sizeof(ion_heap_data) == 52);
static_assert(offsetof(ion_heap_data, heap_id) == 36);

/// Custom request that configures a buffer and returns its device address.
struct IonConfigureRecord {
    static constexpr unsigned kCommand = 1;

    uint32_t request = 8;
    uint32_t reserved4 = 0;
    ion_user_handle_t handle = 0;
    uint32_t reserved12 = 0;
    uint32_t word16 = 0x2200; ///< Meaning unknown; the kernel expects this value.
    uint32_t security = 0;
    uint32_t coherence = 0;
    uint8_t reserved28[12] = {};
    uint64_t deviceAddress = 0; ///< Filled by the kernel.
    uint8_t reserved48[32] = {};
};
static_assert(sizeof(IonConfigureRecord) == 80);
static_assert(offsetof(IonConfigureRecord, security) == 20);
static_assert(offsetof(IonConfigureRecord, deviceAddress) == 40);

/// Custom request that synchronises a buffer with the processor's caches.
struct IonCacheSyncRecord {
    static constexpr unsigned kCommand = 0;
    static constexpr uint32_t kInvalidate = 1;
    static constexpr uint32_t kFlush = 2;

    uint32_t request = 0;
    uint32_t reserved4 = 0;
    ion_user_handle_t handle = 0;
    uint32_t reserved12 = 0;
    uint64_t address = 0;
    uint32_t size = 0;
    uint32_t syncType = 0;
    uint8_t reserved32[88] = {};
};
static_assert(sizeof(IonCacheSyncRecord) == 120);
static_assert(offsetof(IonCacheSyncRecord, address) == 16);
static_assert(offsetof(IonCacheSyncRecord, syncType) == 28);

extern "C" {

/// Nonzero when the kernel behind the "/dev/ion" descriptor has the legacy, handle-based ION.
int ion_is_legacy(int fd);

// Legacy mode.

/// Returns a client descriptor.
int qe_ion_open(const char* clientName);
int ion_close(int client);
int ion_alloc(int client, size_t size, size_t alignment, unsigned heapMask, unsigned flags,
              ion_user_handle_t* handle);
/// For a buffer that the client already holds: gives the same handle, with one more reference.
int ion_import(int client, int shareFd, ion_user_handle_t* handle);
/// Drops one reference.
int ion_free(int client, ion_user_handle_t handle);
int ion_share(int client, ion_user_handle_t handle, int* shareFd);
int ion_share_close(int client, int shareFd);
/// Null on failure.
void* ion_mmap(int client, void* address, size_t size, int protection, int flags, int shareFd,
               off_t offset);
int ion_munmap(int client, void* address, size_t size);
int ion_custom_ioctl(int client, unsigned command, void* record);

// Standard mode.

int ion_query_heap_cnt(int fd, int* count);
int ion_query_get_heaps(int fd, int count, ion_heap_data* heaps);
int ion_alloc_fd(int fd, size_t size, size_t alignment, unsigned heapMask, unsigned flags,
                 int* shareFd);
}

#pragma GCC visibility pop
