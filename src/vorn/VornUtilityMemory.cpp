// ION buffers. The legacy mode works with handles on a client descriptor; the standard mode has
// only descriptors, and neither device addresses nor cache synchronisation.
#include "base/Address.h"
#include "base/ScopeExit.h"
#include "vorn/VornUtilityLog.h"

#include <platform/Ion.h>
#include <platform/System.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

using namespace vorn;

namespace {

// Allocates, maps, synchronises and frees ION buffers that are described by the caller's records.
// init() chooses a mode and opens its descriptors, and the other public methods check the record
// pointer and hand the work to the legacy or the standard functions. Allocation writes the share
// descriptor and the CPU address into the record, and later calls find the buffer through them, so
// both must stay unchanged until freeVirtBuf(). uninit() closes the descriptors and belongs after
// the last free, since legacy handles can be found only through an open client.
constexpr const char* kIonDevice = "/dev/ion";
constexpr const char* kCameraMemoryDevice = "/dev/camera-mem";
constexpr const char* kStandardHeapName = "qel_ion_mm_heap";
// ION takes a mask with one bit per heap id, so this allows heap 10 alone.
constexpr unsigned kLegacyHeapMask = 1u << 10;
constexpr size_t kAnyAlignment = 0;
constexpr int kReadWrite = PROT_READ | PROT_WRITE;
constexpr int32_t kClosed = -1;

// The text reflects errno at the moment of the call, so use it before another call can overwrite
// errno.
const char* lastError()
{
    return std::strerror(errno);
}

bool isOpen(int32_t fd)
{
    return fd >= 0;
}

void closeIfOpen(int32_t& fd)
{
    if (isOpen(fd))
        sys::close(std::exchange(fd, kClosed));
}

bool isPresent(const Log& log, const XMEM_BUF_INFO* info)
{
    if (!info)
        VORN_LOGE(log, "pInfo is NULL\n");
    return info != nullptr;
}

unsigned ionFlagsOf(const XMEM_BUF_INFO& info)
{
    return info.noncacheFlag == 0 ? kIonFlagsCached : 0;
}

// Buffer operations report 0 or -1 through this. init() does not use it: its bool converts to 1
// for success and 0 for failure.
int toResult(bool succeeded)
{
    return succeeded ? 0 : -1;
}

bool kernelHasLegacyIon(const Log& log)
{
    // The descriptor serves only to ask which ION interface the kernel has, and is closed again
    // before returning. If it cannot be opened, the answer is the standard mode.
    const int probe = sys::open(kIonDevice, O_RDWR);
    if (!isOpen(probe)) {
        VORN_LOGE(log, "open ion dev failed. Force to aosp ion. getpid[0x%08x], gettid[0x%08x]",
                  getpid(), gettid());
        return false;
    }

    const bool isLegacy = ion_is_legacy(probe) != 0;
    if (isLegacy)
        VORN_LOGD(log, "%s: legacy ion", log.function());
    else
        VORN_LOGD(log, "%s: aosp ion", log.function());
    sys::close(probe);
    VORN_LOGD(log, "getpid[0x%08x],gettid[0x%08x]", getpid(), gettid());
    return isLegacy;
}

namespace legacy {

bool openClient(const Log& log, int32_t& client)
{
    // A client that is already open is kept, so calling init() again does not lose the descriptor
    // that live buffers depend on.
    if (!isOpen(client))
        client = qe_ion_open(kUtilityName);
    if (!isOpen(client)) {
        VORN_LOGE(log, "ion device open FAIL ");
        return false;
    }
    VORN_LOGD(log, "Open ion id(%d)", client);
    return true;
}

/// A record keeps no handle, so each operation finds it through the share descriptor. That adds a
/// reference to the handle.
std::optional<ion_user_handle_t> importHandle(int client, const XMEM_BUF_INFO& info)
{
    ion_user_handle_t handle = 0;
    if (ion_import(client, info.memID, &handle) != 0)
        return std::nullopt;
    return handle;
}

bool dropReference(const Log& log, int client, ion_user_handle_t handle)
{
    if (ion_free(client, handle) == 0)
        return true;
    VORN_LOGE(log, "ion_free fail");
    return false;
}

bool closeShare(const Log& log, int client, int shareFd)
{
    if (ion_share_close(client, shareFd) >= 0)
        return true;
    VORN_LOGE(log, "ion_share_close fail, memID(0x%x)", shareFd);
    return false;
}

bool allocate(const Log& log, int client, XMEM_BUF_INFO& info)
{
    if (info.size == 0) {
        VORN_LOGE(log, "alloc size 0!");
        return false;
    }

    const unsigned flags = ionFlagsOf(info);
    ion_user_handle_t handle = 0;
    if (ion_alloc(client, info.size, kAnyAlignment, kLegacyHeapMask, flags, &handle) != 0) {
        VORN_LOGE(log, "ion_alloc fail, size(0x%x)", info.size);
        return false;
    }
    // From here to the dismissal, each early return gives the new handle back; without the guard a
    // failed share or mapping would leak the buffer.
    ScopeExit undo{[&] { dropReference(log, client, handle); }};

    int shareFd = kClosed;
    if (ion_share(client, handle, &shareFd) != 0) {
        VORN_LOGE(log, "ion_share fail");
        return false;
    }
    void* address = ion_mmap(client, nullptr, info.size, kReadWrite, MAP_SHARED, shareFd, 0);
    if (!address) {
        VORN_LOGE(log, "Cannot map ion buffer. memID(0x%x)/size(0x%x)/va(0x%p)", shareFd, info.size,
                  address);
        // The guard covers only the handle, so the share descriptor has to be closed by hand.
        closeShare(log, client, shareFd);
        return false;
    }

    // The allocation's reference to the handle stays until release().
    undo.dismiss();
    // The record is filled in only after the last step that can fail.
    info.memID = shareFd;
    info.virtAddr = toAddress(address);
    VORN_LOGD(log, "alloc ion flag(%d) memid(%d) va(%p) pa(%p) size(%d)", flags, info.memID,
              address, toPointer(info.phyAddr), info.size);
    return true;
}

bool release(const Log& log, int client, const XMEM_BUF_INFO& info)
{
    // Both parts are needed: the descriptor leads to the handle, and the address is what gets
    // unmapped.
    const bool hasMemory = isOpen(info.memID) && info.virtAddr != 0;
    auto handle = hasMemory ? importHandle(client, info) : std::nullopt;
    bool succeeded = handle.has_value();
    if (!handle) {
        // A number that ION does not know as a buffer is stale, and so is the address beside it.
        const bool isStale = isOpen(client) && (errno == EBADF || errno == EINVAL);
        VORN_LOGE(log, "ion_import fail, memID(0x%x)", info.memID);
        if (!hasMemory || isStale)
            return false;
        // Once the descriptor is closed, nothing leads to the handle, and the buffer stays until
        // the client goes. That is worth a second try.
        handle = importHandle(client, info);
    }

    if (handle)
        succeeded &= dropReference(log, client, *handle); // The import's.
    // Unmapping and closing go ahead even when the second import failed too, so the mapping and
    // the descriptor are not left behind.
    ion_munmap(client, toPointer(info.virtAddr), info.size);
    // The handle had to be imported before this, because the descriptor is the way to it. With &=
    // the call on the right runs even after an earlier failure, where && would skip it and leave a
    // resource behind.
    succeeded &= closeShare(log, client, info.memID);
    if (handle)
        succeeded &= dropReference(log, client, *handle); // The allocation's.
    return succeeded;
}

// Imports the handle for the length of one driver call, which configures the buffer and fills in
// the device address. The reference count is the same afterwards as before.
bool findDeviceAddress(const Log& log, int client, XMEM_BUF_INFO& info)
{
    const auto handle = importHandle(client, info);
    if (!handle) {
        VORN_LOGE(log, "ion_import fail, memID(0x%x)", info.memID);
        return false;
    }

    IonConfigureRecord record{
        .handle = *handle, .security = info.securityFlag, .coherence = info.coherenceFlag};
    const bool configured = ion_custom_ioctl(client, IonConfigureRecord::kCommand, &record) == 0;
    if (configured)
        info.phyAddr = record.deviceAddress;
    else
        VORN_LOGE(log, "IOCTL[ION_IOC_CUSTOM] Config Buffer failed!");
    // The order of the two tests matters: dropReference() has to run even when the configuration
    // failed, and testing that first would skip it and leak the imported reference.
    if (!dropReference(log, client, *handle) || !configured)
        return false;

    VORN_LOGD(log, "mID(0x%x),size(0x%x),VA(x%p),PA(0x%p),S/C(%d/%d)", info.memID, info.size,
              toPointer(info.virtAddr), toPointer(info.phyAddr), info.securityFlag,
              info.coherenceFlag);
    return true;
}

bool synchronise(const Log& log, int client, ion_user_handle_t handle,
                 XMEM_CACHECTRL_ENUM operation, const XMEM_BUF_INFO& info)
{
    // The range always starts at the record's address and covers its full size; the caller cannot
    // pass a narrower one separately.
    IonCacheSyncRecord record{.handle = handle, .address = info.virtAddr, .size = info.size};
    switch (operation) {
    case XMEM_CACHECTRL_FLUSH:
        record.syncType = IonCacheSyncRecord::kFlush;
        break;
    case XMEM_CACHECTRL_INVALIDATE:
        record.syncType = IonCacheSyncRecord::kInvalidate;
        break;
    default:
        // An operation other than flush or invalidate is refused before the driver is called.
        VORN_LOGE(log, "ERR cmd(%d)", operation);
        return false;
    }

    if (ion_custom_ioctl(client, IonCacheSyncRecord::kCommand, &record) != 0) {
        VORN_LOGE(log, "CAN NOT SYNC memID/(0x%x)", info.memID);
        return false;
    }
    return true;
}

} // namespace legacy

namespace standard {

bool openDevices(const Log& log, int32_t& memoryDevice, int32_t& ionDevice)
{
    // Each device is opened only if it is closed. After a failed allocation, which closes just the
    // ION descriptor, another init() therefore reopens that one and keeps the memory device.
    if (!isOpen(memoryDevice))
        memoryDevice = sys::open(kCameraMemoryDevice, O_RDWR);
    if (!isOpen(memoryDevice)) {
        VORN_LOGE(log, "CAM MEM open failed, errno(%d):%s.", errno, lastError());
        return false;
    }

    if (!isOpen(ionDevice))
        ionDevice = sys::open(kIonDevice, O_RDWR);
    if (!isOpen(ionDevice)) {
        VORN_LOGE(log, "ion dev open failed, errno(%d):%s.", errno, lastError());
        // init() takes an open memory device as a sign that the mode is settled. Closing it here
        // lets the next attempt probe the kernel again.
        closeIfOpen(memoryDevice);
        return false;
    }
    return true;
}

std::optional<uint32_t> findHeapId(const Log& log, int device)
{
    int count = 0;
    // The heaps are asked for in two steps: the count sizes the array, and a second query fills
    // it.
    if (ion_query_heap_cnt(device, &count) < 0) {
        VORN_LOGE(log, "ion_query_heap_cnt Failed: %s\n", lastError());
        return std::nullopt;
    }

    if (count > 0) {
        auto* heaps = static_cast<ion_heap_data*>(std::calloc(count, sizeof(ion_heap_data)));
        if (!heaps) {
            VORN_LOGE(log, "[Error] %s: malloc failed.\n", log.function());
            return std::nullopt;
        }
        // This also covers the return from inside the loop, where the heap id is copied into the
        // result before the array is freed.
        const ScopeExit freeHeaps{[&] { std::free(heaps); }};

        if (ion_query_get_heaps(device, count, heaps) < 0) {
            VORN_LOGE(log, "ion_query_get_heaps Failed: %s\n", lastError());
            return std::nullopt;
        }
        for (const ion_heap_data& heap : std::span(heaps, count)) {
            // The bound keeps the comparison inside the name field even if no terminator fits
            // there. A longer name that merely starts the same does not match, because the
            // terminator is compared as well.
            if (std::strncmp(heap.name, kStandardHeapName, sizeof heap.name) == 0)
                return heap.heap_id;
        }
    }
    VORN_LOGE(log, "get_ion_heap_id Failed: %s\n", lastError());
    return std::nullopt;
}

bool allocate(const Log& log, int device, XMEM_BUF_INFO& info)
{
    const auto heapId = findHeapId(log, device);
    if (!heapId)
        return false;

    // Heap id 3 becomes mask 8. The shift is defined only for ids below 32.
    const unsigned heapMask = 1u << *heapId;
    int shareFd = kClosed;
    if (ion_alloc_fd(device, info.size, kAnyAlignment, heapMask, ionFlagsOf(info), &shareFd) < 0) {
        VORN_LOGE(log, "ION_IOC_ALLOC Failed: %s\n", lastError());
        return false;
    }
    void* address = sys::mmap(nullptr, info.size, kReadWrite, MAP_SHARED, shareFd, 0);
    // mmap reports failure with MAP_FAILED, which is not null, so a null test would miss it.
    if (address == MAP_FAILED) {
        VORN_LOGE(log, "<%s>: Failed: mmap: %s\n", log.function(), lastError());
        // No record holds this descriptor yet, so it would leak if left open. The log line goes
        // first because close could change errno.
        sys::close(shareFd);
        return false;
    }

    info.memID = shareFd;
    info.virtAddr = toAddress(address);
    VORN_LOGD(log, "memID(%d)/size[0x%x]/VA[0x%lx] user(%s)\n", info.memID, info.size,
              info.virtAddr, kUtilityName);
    return true;
}

bool release(const Log& log, int32_t& liveBuffers, const XMEM_BUF_INFO& info)
{
    if (info.virtAddr == 0 || info.size == 0) {
        VORN_LOGE(log, "Try to free a buf with va(0x0) or size(0). "
                       "allocVirtBuf_AOSP_ion failed before?");
        return false;
    }
    VORN_LOGD(log, "AOSP memID(%d)/size[0x%x]/VA[0x%lx]/PA[0x%lx]user(%s)", info.memID, info.size,
              info.virtAddr, info.phyAddr, kUtilityName);

    // An address without a descriptor marks a block from the C heap.
    if (!isOpen(info.memID)) {
        std::free(toPointer(info.virtAddr));
        return true;
    }

    // A failed unmap does not end the release: the descriptor is still closed and the count
    // lowered, but the caller gets a failure.
    const bool unmapped = sys::munmap(toPointer(info.virtAddr), info.size) == 0;
    if (!unmapped)
        VORN_LOGE(log, "munmap Failed: %s\n", lastError());

    if (liveBuffers < 1) {
        // The descriptor cannot be one of ours, so it is not ours to close.
        VORN_LOGE(log, "Free more than Alloc?");
        return unmapped;
    }
    sys::close(info.memID);
    --liveBuffers;
    VORN_LOGD_IF(unmapped, log, "free memory successful\n");
    return unmapped;
}

// Only confirms that the record has a descriptor. The device address is left as it was, so success
// here does not mean that one was found.
bool checkForDeviceUse(const Log& log, const XMEM_BUF_INFO& info)
{
    if (!isOpen(info.memID)) {
        VORN_LOGE(log, "don't support zdq mapPhyAddr api, memID(%d)", info.memID);
        return false;
    }
    VORN_LOGD(log, "memID(%d), size(0x%x), VA(0x%lx), PA(0x%lx), S/C(%d/%d), user(%s)", info.memID,
              info.size, info.virtAddr, info.phyAddr, info.securityFlag, info.coherenceFlag,
              kUtilityName);
    return true;
}

} // namespace standard
} // namespace

namespace NSVORN {

int VornUtility::init()
{
    const Log log{kUtilityName, __func__};
    // Live buffers depend on what is open, so the mode holds for as long as anything is.
    if (!isOpen(mIonClientFd) && !isOpen(mMemDevFd))
        mIonMode = kernelHasLegacyIon(log) ? IonMode::Legacy : IonMode::Standard;

    return mIonMode == IonMode::Legacy ? legacy::openClient(log, mIonClientFd)
                                       : standard::openDevices(log, mMemDevFd, mIonDevFd);
}

int VornUtility::uninit()
{
    const Log log{kUtilityName, __func__};
    if (isOpen(mIonClientFd)) {
        VORN_LOGD(log, "close ion id(%d)", mIonClientFd);
        ion_close(std::exchange(mIonClientFd, kClosed));
    }
    closeIfOpen(mMemDevFd);
    closeIfOpen(mIonDevFd);
    return 1;
}

int VornUtility::allocVirtBuf(XMEM_BUF_INFO* pInfo)
{
    const Log log{kUtilityName, __func__};
    if (!isPresent(log, pInfo))
        return -1;

    bool allocated = false;
    if (mIonMode == IonMode::Legacy) {
        allocated = legacy::allocate(log, mIonClientFd, *pInfo);
    } else {
        allocated = standard::allocate(log, mIonDevFd, *pInfo);
        // The count pairs with standard::release(), which lowers it and closes a descriptor only
        // while it is above zero. Legacy buffers are not counted.
        if (allocated)
            ++mAllocCount;
        else
            closeIfOpen(mIonDevFd);
    }

    // A record that is used again still holds the descriptor and the address of its freed buffer.
    // By now the descriptor may be someone else's, and a later free would close it.
    if (!allocated) {
        pInfo->memID = kNoMemID;
        pInfo->virtAddr = 0;
    }
    return toResult(allocated);
}

int VornUtility::mapPhyAddr(XMEM_BUF_INFO* pInfo)
{
    const Log log{kUtilityName, __func__};
    if (!isPresent(log, pInfo))
        return -1;
    return toResult(mIonMode == IonMode::Legacy
                        ? legacy::findDeviceAddress(log, mIonClientFd, *pInfo)
                        : standard::checkForDeviceUse(log, *pInfo));
}

int VornUtility::cacheSyncbyRange(XMEM_CACHECTRL_ENUM operation, XMEM_BUF_INFO* pInfo)
{
    const Log log{kUtilityName, __func__};
    if (!isPresent(log, pInfo))
        return -1;
    VORN_LOGD(log, "+, c/m/va/sz/pa(%d/0x%x/0x%p/0x%x/0x%p)", operation, pInfo->memID,
              toPointer(pInfo->virtAddr), pInfo->size, toPointer(pInfo->phyAddr));

    // The standard mode has no handle to offer, so there this call always ends in the failure
    // below.
    const auto handle =
        mIonMode == IonMode::Legacy ? legacy::importHandle(mIonClientFd, *pInfo) : std::nullopt;
    if (!handle) {
        VORN_LOGE(log, "ion_import fail, memId(0x%x)", pInfo->memID);
        return -1;
    }
    const bool synchronised = legacy::synchronise(log, mIonClientFd, *handle, operation, *pInfo);
    // The result is stored before the two are combined, so the imported reference is given back
    // even when the synchronisation failed.
    const bool dropped = legacy::dropReference(log, mIonClientFd, *handle);
    return toResult(synchronised && dropped);
}

int VornUtility::unmapPhyAddr(XMEM_BUF_INFO*)
{
    // There is nothing to undo, as mapPhyAddr() holds no reference once it returns. The record is
    // not looked at, so null succeeds too.
    return 0;
}

int VornUtility::freeVirtBuf(XMEM_BUF_INFO* pInfo)
{
    const Log log{kUtilityName, __func__};
    if (!isPresent(log, pInfo))
        return -1;
    // Both release functions take the record as const, so it still shows the old descriptor and
    // address afterwards. The caller must not free or use it again until allocVirtBuf() has
    // refilled it.
    return toResult(mIonMode == IonMode::Legacy ? legacy::release(log, mIonClientFd, *pInfo)
                                                : standard::release(log, mAllocCount, *pInfo));
}

} // namespace NSVORN
