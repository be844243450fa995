// The system seam on a host: device paths lead to the simulated devices, and "/data/vendor/" to a
// folder under $VORN_HOST_ROOT. No other path can be opened.
#include "Machine.h"

#include <platform/System.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

using host::Call;
using host::Descriptor;
using host::failWith;
using host::Machine;

namespace {

constexpr std::string_view kVendorFolder = "/data/vendor/";
constexpr const char* kDefaultRoot = "vorn-host";

// Matches whole paths only. An empty result is what makes sys::open() fail with ENOENT.
std::optional<Descriptor::Kind> deviceAt(std::string_view path)
{
    if (path == "/dev/ion")
        return Descriptor::Kind::IonDevice;
    if (path == "/dev/camera-mem")
        return Descriptor::Kind::CameraMemory;
    if (path == "/dev/graphics/fb0")
        return Descriptor::Kind::Display;
    return std::nullopt;
}

// Carries both values through the single pointer that pthread_create() hands to a thread. It lives
// on the heap because sys::pthread_create() may return before the new thread has read it.
struct ThreadStart {
    void* (*body)(void*);
    void* argument;
};

void* runSpawnedThread(void* pointer)
{
    // The temporary owner frees the heap copy at the end of this statement, before the body runs,
    // so even a body that never returns leaves nothing allocated.
    const ThreadStart start = *std::unique_ptr<ThreadStart>{static_cast<ThreadStart*>(pointer)};
    // Has to precede the body, so that the platform calls the body makes already count as a
    // spawned thread's.
    host::markThreadSpawned();
    return start.body(start.argument);
}

} // namespace

int sys::open(const char* path, int flags)
{
    const Machine machine;
    if (machine.fails(Call::Open))
        return -1;
    const auto kind = deviceAt(path);
    if (!kind)
        return failWith(ENOENT);
    // Only the access mode is compared: O_RDWR | O_CLOEXEC passes, while O_RDONLY gives EACCES.
    if ((flags & O_ACCMODE) != O_RDWR)
        return failWith(EACCES);
    return machine.addDescriptor({*kind, nullptr});
}

int sys::close(int fd)
{
    return Machine{}.closeDescriptor(Call::Close, fd);
}

int sys::ioctl(int fd, unsigned long request, void* argument)
{
    const Machine machine;
    if (machine.fails(Call::Ioctl)) {
        host::refuseDisplayRequest(machine);
        return -1;
    }
    if (!machine.findDescriptor(fd, Descriptor::Kind::Display, "ioctl"))
        return -1;
    return host::controlDisplay(machine, request, argument);
}

// The address hint is ignored.
void* sys::mmap(void*, size_t length, int protection, int flags, int fd, off_t offset)
{
    return Machine{}.map(Call::Mmap, length, protection, flags, fd, offset);
}

int sys::munmap(void* address, size_t length)
{
    return Machine{}.unmap(Call::Munmap, address, length);
}

FILE* sys::fopen(const char* path, const char* mode)
{
    const Machine machine;
    if (machine.fails(Call::FileOpen))
        return nullptr;
    if (!std::string_view{path}.starts_with(kVendorFolder)) {
        errno = EACCES;
        return nullptr;
    }

    const char* variable = std::getenv("VORN_HOST_ROOT");
    // An unset and an empty variable both select the default, which is relative to the working
    // directory: "/data/vendor/a" then opens "vorn-host/data/vendor/a".
    const std::string root = variable && *variable ? variable : kDefaultRoot;
    // Taking an error code keeps create_directories() from throwing. If the folder can't be made,
    // std::fopen() fails and returns null. Folders below the vendor folder are not created here.
    std::error_code reportedByOpen;
    std::filesystem::create_directories(root + std::string{kVendorFolder}, reportedByOpen);
    FILE* file = std::fopen((root + path).c_str(), mode);
    if (file)
        ++machine->held.files;
    return file;
}

size_t sys::fwrite(const void* data, size_t itemSize, size_t itemCount, FILE* file)
{
    // A fault still writes the first half of the items, rounded down: 5 items become 2, and 1
    // becomes 0.
    const bool cutShort = Machine{}.fails(Call::FileWrite);
    return std::fwrite(data, itemSize, cutShort ? itemCount / 2 : itemCount, file);
}

int sys::fflush(FILE* file)
{
    if (Machine{}.fails(Call::FileFlush))
        return EOF;
    return std::fflush(file);
}

int sys::fsync(int fd)
{
    if (Machine{}.fails(Call::FileSync))
        return -1;
    return ::fsync(fd);
}

int sys::fclose(FILE* file)
{
    // Closes before asking for a fault, so an injected failure changes only the result: the stream
    // is gone and the count drops either way.
    const int result = std::fclose(file);
    const Machine machine;
    --machine->held.files;
    return machine.fails(Call::FileClose) ? EOF : result;
}

int sys::pthread_attr_init(pthread_attr_t* attributes)
{
    // The pthread calls return their error number instead of setting errno, and so do their
    // faults. After a fault here the attributes are left uninitialised.
    return Machine{}.fails(Call::ThreadAttrInit) ? ENOMEM : ::pthread_attr_init(attributes);
}

int sys::pthread_attr_setdetachstate(pthread_attr_t* attributes, int state)
{
    if (Machine{}.fails(Call::ThreadAttrSet))
        return EINVAL;
    return ::pthread_attr_setdetachstate(attributes, state);
}

int sys::pthread_attr_destroy(pthread_attr_t* attributes)
{
    const int result = ::pthread_attr_destroy(attributes);
    return Machine{}.fails(Call::ThreadAttrDestroy) ? EINVAL : result;
}

int sys::pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                        void* argument)
{
    if (Machine{}.fails(Call::ThreadCreate))
        return EAGAIN;
    auto* start = new ThreadStart{body, argument};
    // On success the new thread owns `start` and may already have freed it, so it must not be
    // touched afterwards. On failure no thread runs, and it is deleted here.
    const int result = ::pthread_create(thread, attributes, runSpawnedThread, start);
    if (result == 0) {
        const Machine machine;
        ++machine->held.threads;
    } else {
        delete start;
    }
    return result;
}

int sys::pthread_join(pthread_t thread, void** result)
{
    const int error = ::pthread_join(thread, result);
    // A failed join leaves the thread counted as held.
    if (error == 0) {
        const Machine machine;
        --machine->held.threads;
    }
    return error;
}
