/*
 * Implements the ION calls on buffers backed by host memory files. In the legacy mode a client
 * allocates or imports handles, shares them as descriptors, maps those, and sends custom requests
 * for device addresses and cache operations. In the standard mode an ION device lists its heaps
 * and allocates straight into a share descriptor. Handles, descriptors and mappings own a buffer
 * jointly, so it is freed when the last owner goes, and its destructor then checks that no running
 * pipe or overlay still uses it.
 */
#include "Machine.h"

#include <platform/Ion.h>

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace host;
using Kind = Descriptor::Kind;

namespace {

constexpr unsigned kLegacyHeapMask = 1u << 10;
constexpr uint32_t kSystemHeapId = 0;
constexpr uint32_t kCameraHeapId = 7;
constexpr int kHeapCount = 2;
// Keeps a mistaken size from draining the host: 256 x 2^20 = 268435456 bytes is still accepted,
// and one byte more gives ENOMEM.
constexpr size_t kLargestBuffer = size_t{256} << 20;

// fails() comes first because it also does the counting, so a call with a wrong client counts too.
// Call this once per ION call, or counts and faults shift.
bool clientAccepts(const Machine& machine, Call call, int client)
{
    return !machine.fails(call) && machine.findDescriptor(client, Kind::IonClient, "an ION call");
}

// The extension library finds the process's ION handles through the client; a phone refuses a
// number that is not one, even where the host would not need it.
//
// Unlike Machine::findDescriptor, this reports 0 and below too. Those stand for "none" in a buffer
// record, and a release may meet them where a buffer never got its descriptor; but these calls
// only undo what a client did, so a caller that names no open client has lost track of its own.
bool isClient(const Machine& machine, int client, const char* operation)
{
    const auto found = machine->descriptors.find(client);
    if (found != machine->descriptors.end() && found->second.kind == Kind::IonClient)
        return true;
    machine.reportMisuse(std::string{operation} + " with something other than an open ION client");
    errno = EBADF;
    return false;
}

bool deviceAccepts(const Machine& machine, Call call, int fd)
{
    if (machine.fails(call) || !machine.findDescriptor(fd, Kind::IonDevice, "an ION call"))
        return false;
    // Set before the mode is compared, so that a refusal by a legacy phone already carries its
    // reason. On success the value means nothing.
    errno = ENOTTY;
    return machine->phone.ionMode == IonMode::Standard;
}

std::shared_ptr<IonBuffer> allocate(size_t size, bool rightHeap, unsigned flags)
{
    if (size == 0 || size > kLargestBuffer || !rightHeap) {
        errno = size > kLargestBuffer ? ENOMEM : EINVAL;
        return nullptr;
    }
    return std::make_shared<IonBuffer>(size, flags);
}

// A client has one handle per buffer. If it allocates a buffer, shares it and imports it again, it
// gets the same number with 2 references and owes two ion_free() calls. `held.handles` counts
// references, not table entries.
ion_user_handle_t addReference(const Machine& machine, int client,
                               const std::shared_ptr<IonBuffer>& buffer)
{
    ++machine->held.handles;
    for (auto& [number, handle] : machine->handles) {
        if (handle.client == client && handle.buffer == buffer) {
            ++handle.references;
            return number;
        }
    }
    machine->handles.emplace(++machine->lastHandle, IonHandle{client, 1, buffer});
    return machine->lastHandle;
}

// A number is good for the client that obtained it; from another client it is refused like an
// unknown one. The pointer leads into the table and is invalid once the entry is erased.
IonHandle* findHandle(const Machine& machine, int client, ion_user_handle_t number)
{
    const auto found = machine->handles.find(number);
    if (found != machine->handles.end() && found->second.client == client)
        return &found->second;
    machine.reportMisuse("use of an ION handle that is not held");
    errno = EINVAL;
    return nullptr;
}

// The custom records are taken apart by offset, as the kernel would, so that a mistake in their
// declarations shows.
class RecordReader {
public:
    explicit RecordReader(const void* record) : mBytes{static_cast<const uint8_t*>(record)} {}

    template <typename T = uint32_t>
    T at(size_t offset) const
    {
        // Copied bytewise, since the record and offset need not suit the alignment of T.
        T value;
        std::memcpy(&value, mBytes + offset, sizeof value);
        return value;
    }

    bool isZero(size_t from, size_t to) const
    {
        return std::all_of(mBytes + from, mBytes + to, [](uint8_t byte) { return byte == 0; });
    }

private:
    const uint8_t* mBytes;
};

// Offset 40, where the device address is written back, lies within the bytes 28 to 79 that must
// arrive as zero. A record has to be cleared before it is sent again, or it is refused.
bool configure(const Machine& machine, IonBufferInfo& info, void* record)
{
    const RecordReader in{record};
    if (in.at(0) != 8 || in.at(16) != 0x2200 || !in.isZero(28, 80))
        return false;
    info.security = in.at(20);
    info.coherence = in.at(24);
    // Assigned once, so repeated requests for a buffer agree. The next address moves on by the
    // buffer's size: after 4096 bytes at A comes A + 4096. The ranges do not overlap, which lets
    // overlayShows() tell buffers apart.
    if (info.deviceAddress == 0) {
        info.deviceAddress = machine->nextDeviceAddress;
        machine->nextDeviceAddress += info.size;
    }
    std::memcpy(static_cast<uint8_t*>(record) + 40, &info.deviceAddress, sizeof(uint64_t));
    return true;
}

// The address at offset 16 must be the start of a live mapping of this very buffer, and the length
// at 24 may not exceed that mapping. Accepted requests show up as counts in ionBuffer().
bool synchronise(const Machine& machine, IonBuffer& buffer, const void* record)
{
    const RecordReader in{record};
    const auto mapping = machine->mappings.find(in.at<void*>(16));
    const uint32_t type = in.at(28);
    if (in.at(0) != 0 || !in.isZero(32, 120) || (type != 1 && type != 2) ||
        mapping == machine->mappings.end() || mapping->second.buffer.get() != &buffer ||
        in.at(24) > mapping->second.length)
        return false;
    ++(type == 2 ? buffer.info.flushes : buffer.info.invalidations);
    return true;
}

} // namespace

IonBuffer::IonBuffer(size_t size, unsigned flags) : memory{size}
{
    info.size = size;
    info.flags = flags;
    const Machine machine;
    ++machine->held.buffers;
}

// May run inside a call that already holds the lock, for instance when ion_free() or
// Machine::unmap() drops the last owner. The recursive mutex makes that possible.
IonBuffer::~IonBuffer()
{
    const Machine machine;
    --machine->held.buffers;
    if (inPipe)
        machine.reportMisuse("a buffer was freed while a running pipe held it");
    if (overlayShows(machine, info))
        machine.reportMisuse("a buffer was freed while an enabled overlay layer showed it");
}

// Returns a snapshot, in which later cache operations do not appear. A descriptor that is not an
// open share gives a default record.
IonBufferInfo host::ionBuffer(int shareFd)
{
    const Machine machine;
    const Descriptor* share = machine.findDescriptor(shareFd, Kind::IonShare, "ionBuffer");
    return share ? share->buffer->info : IonBufferInfo{};
}

int ion_is_legacy(int fd)
{
    const Machine machine;
    return machine.findDescriptor(fd, Kind::IonDevice, "ion_is_legacy") &&
           machine->phone.ionMode == IonMode::Legacy;
}

int qe_ion_open(const char*)
{
    const Machine machine;
    if (machine.fails(Call::IonOpen))
        return -1;
    if (machine->phone.ionMode != IonMode::Legacy)
        return failWith(ENOTTY);
    // A client has no buffer, so addDescriptor() backs it with an empty memory file to obtain a
    // real descriptor number.
    return machine.addDescriptor({Kind::IonClient, nullptr});
}

int ion_close(int client)
{
    const Machine machine;
    // The kernel reclaims what a client abandons; the references stay on the books as a leak.
    std::erase_if(machine->handles, [&](const auto& item) { return item.second.client == client; });
    // An injected failure is reported after the descriptor has been closed, so the client is gone
    // either way and must not be closed again.
    return machine.closeDescriptor(Call::IonClose, client);
}

int ion_alloc(int client, size_t size, size_t, unsigned heapMask, unsigned flags,
              ion_user_handle_t* handle)
{
    const Machine machine;
    if (!clientAccepts(machine, Call::IonAlloc, client))
        return -1;
    const auto buffer = allocate(size, heapMask == kLegacyHeapMask, flags);
    if (!buffer)
        return -1;
    *handle = addReference(machine, client, buffer);
    return 0;
}

// The added reference keeps the buffer alive after `shareFd` is closed.
int ion_import(int client, int shareFd, ion_user_handle_t* handle)
{
    const Machine machine;
    if (!clientAccepts(machine, Call::IonImport, client))
        return -1;
    const Descriptor* share = machine.findDescriptor(shareFd, Kind::IonShare, "ion_import");
    if (!share)
        return -1;
    *handle = addReference(machine, client, share->buffer);
    return 0;
}

int ion_free(int client, ion_user_handle_t number)
{
    const Machine machine;
    if (!clientAccepts(machine, Call::IonFree, client))
        return -1;
    IonHandle* handle = findHandle(machine, client, number);
    if (!handle)
        return -1;
    --machine->held.handles;
    // The buffer outlives its handle as long as a share descriptor or a mapping still owns it.
    if (--handle->references == 0)
        machine->handles.erase(number);
    return 0;
}

// Repeated calls make separate descriptors, which must be closed one by one. Freeing the handle
// closes none of them.
int ion_share(int client, ion_user_handle_t number, int* shareFd)
{
    const Machine machine;
    if (!clientAccepts(machine, Call::IonShare, client))
        return -1;
    const IonHandle* handle = findHandle(machine, client, number);
    if (!handle)
        return -1;
    *shareFd = machine.addDescriptor({Kind::IonShare, handle->buffer});
    return 0;
}

int ion_share_close(int client, int shareFd)
{
    const Machine machine;
    if (!isClient(machine, client, "ion_share_close"))
        return -1;
    return machine.closeDescriptor(Call::IonShareClose, shareFd);
}

void* ion_mmap(int client, void*, size_t size, int protection, int flags, int shareFd, off_t offset)
{
    const Machine machine;
    if (!isClient(machine, client, "ion_mmap"))
        return nullptr;
    void* address = machine.map(Call::IonMmap, size, protection, flags, shareFd, offset);
    // Failure is null here, whereas Machine::map() follows mmap() and gives MAP_FAILED.
    return address == MAP_FAILED ? nullptr : address;
}

int ion_munmap(int client, void* address, size_t size)
{
    const Machine machine;
    if (!isClient(machine, client, "ion_munmap"))
        return -1;
    return machine.unmap(Call::IonMunmap, address, size);
}

int ion_custom_ioctl(int client, unsigned command, void* record)
{
    const Machine machine;
    if (!clientAccepts(machine, Call::IonCustom, client))
        return -1;
    const RecordReader in{record};
    const IonHandle* handle = findHandle(machine, client, in.at<ion_user_handle_t>(8));
    if (!handle)
        return -1;

    // Both commands have the handle at 8 and zeroes at 4 and 12; the rest of the layout depends on
    // the command. It is compared first because configure() reads 80 bytes and synchronise() 120,
    // which could run past a shorter record.
    if (in.at(4) == 0 && in.at(12) == 0 &&
        ((command == 1 && configure(machine, handle->buffer->info, record)) ||
         (command == 0 && synchronise(machine, *handle->buffer, record))))
        return 0;
    machine.reportMisuse("malformed ION custom request");
    return failWith(EINVAL);
}

int ion_query_heap_cnt(int fd, int* count)
{
    if (!deviceAccepts(Machine{}, Call::IonHeapCount, fd))
        return -1;
    *count = kHeapCount;
    return 0;
}

int ion_query_get_heaps(int fd, int count, ion_heap_data* heaps)
{
    const Machine machine;
    if (!deviceAccepts(machine, Call::IonHeaps, fd))
        return -1;
    if (count < kHeapCount)
        return failWith(EINVAL);
    heaps[0] = {"ion_system_heap", 0, kSystemHeapId, {}};
    heaps[1] = {"", 0, kCameraHeapId, {}};
    // copy() adds no terminator. The line above has zeroed the name, and the last byte is left out
    // of the copy, so a long name is cut but still ends.
    machine->phone.ionHeapName.copy(heaps[1].name, sizeof heaps[1].name - 1);
    return 0;
}

// No handle is involved: the descriptor is the buffer's first owner. The mask must be exactly 1 <<
// 7 = 128, which follows from the id that ion_query_get_heaps() reports for the second heap.
int ion_alloc_fd(int fd, size_t size, size_t, unsigned heapMask, unsigned flags, int* shareFd)
{
    const Machine machine;
    if (!deviceAccepts(machine, Call::IonAllocFd, fd))
        return -1;
    const auto buffer = allocate(size, heapMask == 1u << kCameraHeapId, flags);
    if (!buffer)
        return -1;
    *shareFd = machine.addDescriptor({Kind::IonShare, buffer});
    return 0;
}
