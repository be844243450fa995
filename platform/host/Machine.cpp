/*
 * Holds the one State of the simulated phone and the rules for reaching it. Constructing a Machine
 * takes the lock, and its operator-> gives access to the state. Simulated calls pass through
 * fails(), which counts them and applies injected faults, and then use the tables of descriptors
 * and mappings. Table entries stand for real descriptors and real memory, so other system calls
 * work on them too.
 */
#include "Machine.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

// The mutex is recursive because functions that hold a Machine call others that construct their
// own. Waiting on such a lock needs condition_variable_any, as condition_variable takes nothing
// but a plain mutex.
struct Singleton {
    std::recursive_mutex mutex;
    std::condition_variable_any changed;
    State state;
};

// Never destroyed: a program may exit while a preview still runs.
Singleton& singleton()
{
    static auto* const instance = new Singleton;
    return *instance;
}

// A thread counts as the caller's until it runs markThreadSpawned() itself.
thread_local Thread tThread = Thread::Caller;

// Running out of real resources is the host's own failure, not one to pass off as the phone's.
void require(bool succeeded, const char* what)
{
    if (succeeded)
        return;
    std::perror(what);
    std::abort();
}

int newMemoryFile()
{
    const int fd = memfd_create("vorn-host", MFD_CLOEXEC);
    require(fd >= 0, "host platform: memfd_create");
    return fd;
}

} // namespace

SharedMemory::SharedMemory(size_t size) : mFd{newMemoryFile()}, mSize{size}
{
    static constexpr auto kJunk = [] {
        std::array<uint8_t, 0x10000> block{};
        block.fill(0xA5);
        return block;
    }();
    // The writes also give the file its length. One may be partial, hence the loop: 100000 bytes
    // take at least two, of 65536 and 34464. The 0xA5 filling exposes code that expects zeroed
    // memory.
    for (size_t filled = 0; filled < size;) {
        const ssize_t written = write(mFd, kJunk.data(), std::min(kJunk.size(), size - filled));
        require(written > 0, "host platform: write");
        filled += written;
    }
}

SharedMemory::~SharedMemory()
{
    if (mAddress)
        munmap(mAddress, mSize);
    close(mFd);
}

// Mapped on first use and kept until destruction, so spans from repeated calls refer to the same
// memory.
std::span<uint8_t> SharedMemory::bytes()
{
    if (!mAddress)
        mAddress = mmap(nullptr, mSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, mFd, 0);
    require(mAddress != MAP_FAILED, "host platform: mmap");
    return {static_cast<uint8_t*>(mAddress), mSize};
}

// The duplicate has its own number but the same contents. The caller closes it, and the memory
// lasts while a duplicate or a mapping remains.
int SharedMemory::newDescriptor() const
{
    const int fd = fcntl(mFd, F_DUPFD_CLOEXEC, 0);
    require(fd >= 0, "host platform: dup");
    return fd;
}

Machine::Machine() : mLock{singleton().mutex} {}

State* Machine::operator->() const
{
    return &singleton().state;
}

// Counts the call even if it then fails, and wakes waitForCalls(). An unset call or thread in a
// fault matches any. One call advances all matching faults, not just the first: with 2 to skip and
// 1 to fail, calls one and two pass, the third fails with EIO, and the fourth passes again.
bool Machine::fails(Call call) const
{
    State& state = singleton().state;
    ++state.callCounts[static_cast<size_t>(call)];
    notify();

    bool failing = false;
    for (Fault& fault : state.faults) {
        if (fault.call.value_or(call) != call || fault.thread.value_or(tThread) != tThread)
            continue;
        if (fault.callsToSkip > 0) {
            --fault.callsToSkip;
        } else if (fault.times > 0) {
            --fault.times;
            failing = true;
        }
    }
    if (failing) {
        state.failedCalls.push_back(call);
        errno = EIO;
    }
    return failing;
}

void Machine::reportMisuse(const std::string& what) const
{
    std::fprintf(stderr, "host platform: misuse: %s\n", what.c_str());
    (*this)->misuse.push_back(what);
}

// Releases the lock while it sleeps and holds it again whenever `condition` runs. Returns false if
// the condition is still unmet at the limit.
bool Machine::waitFor(std::chrono::milliseconds limit, const std::function<bool()>& condition)
{
    return singleton().changed.wait_for(mLock, limit, condition);
}

void Machine::notify() const
{
    singleton().changed.notify_all();
}

int Machine::addDescriptor(Descriptor descriptor) const
{
    int fd = -1;
    if (descriptor.buffer)
        fd = descriptor.buffer->memory.newDescriptor();
    else if (descriptor.kind == Descriptor::Kind::Display)
        fd = displayMemory().newDescriptor();
    else
        fd = newMemoryFile();
    (*this)->descriptors.emplace(fd, std::move(descriptor));
    return fd;
}

const Descriptor* Machine::findDescriptor(int fd, Descriptor::Kind kind,
                                          const char* operation) const
{
    const auto found = (*this)->descriptors.find(fd);
    if (found != (*this)->descriptors.end() && found->second.kind == kind)
        return &found->second;
    // Zero and below stand for "none" in a buffer record, so they fail with EBADF but are not
    // reported as misuse.
    if (fd > 0)
        reportMisuse(std::string{operation} + " on a closed or wrong descriptor");
    errno = EBADF;
    return nullptr;
}

int Machine::closeDescriptor(Call call, int fd) const
{
    const bool failing = fails(call);
    if ((*this)->descriptors.erase(fd) == 0) {
        reportMisuse("close of a descriptor that is not open");
        return failWith(EBADF);
    }
    close(fd);
    // A tool that counts its own descriptors must not find the display's among them.
    if ((*this)->descriptors.empty() && !(*this)->observed)
        (*this)->displayMemory.reset();
    // The descriptor is closed even when a fault was due. EIO is set again here because the steps
    // in between may have changed errno.
    return failing ? failWith(EIO) : 0;
}

void* Machine::map(Call call, size_t length, int protection, int flags, int fd, off_t offset) const
{
    if (fails(call))
        return MAP_FAILED;

    const auto found = (*this)->descriptors.find(fd);
    const bool isDisplay =
        found != (*this)->descriptors.end() && found->second.kind == Descriptor::Kind::Display;
    // Display descriptors are accepted as well as shares, so the display is recognised first and
    // findDescriptor() judges, and reports, the rest. Past this check `found` is a valid entry.
    if (!isDisplay && !findDescriptor(fd, Descriptor::Kind::IonShare, "mmap"))
        return MAP_FAILED;

    const std::shared_ptr<IonBuffer>& buffer = found->second.buffer;
    const SharedMemory& memory = isDisplay ? displayMemory() : buffer->memory;
    // Pages beyond the end of the memory could be mapped but would fault when touched, so a longer
    // range is refused here. A shorter one is accepted.
    if (offset != 0 || length > memory.size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }

    // Device memory is mapped whole at once; it takes no page faults later.
    void* address = mmap(nullptr, length, protection, flags | MAP_POPULATE, fd, 0);
    if (address != MAP_FAILED)
        (*this)->mappings.emplace(address, Mapping{length, buffer});
    return address;
}

// Takes the start address and the exact length that map() was given; part of a mapping is refused.
// Unlike in closeDescriptor(), an injected failure leaves everything in place, so the range is
// still mapped.
int Machine::unmap(Call call, void* address, size_t length) const
{
    if (fails(call))
        return -1;

    const auto found = (*this)->mappings.find(address);
    if (found == (*this)->mappings.end() || found->second.length != length) {
        reportMisuse("munmap of a range that was not mapped like that");
        return failWith(EINVAL);
    }
    (*this)->mappings.erase(found);
    return munmap(address, length);
}

void markThreadSpawned()
{
    tThread = Thread::Spawned;
}

int failWith(int error)
{
    errno = error;
    return -1;
}

} // namespace host
