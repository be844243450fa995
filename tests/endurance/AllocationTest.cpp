#include "base/Properties.h"
#include "support/HostTest.h"
#include "support/Tool.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local bool tIsTestThread = false;
std::atomic<unsigned> g_allocationsElsewhere = 0;

void* allocate(size_t size)
{
    if (!tIsTestThread)
        ++g_allocationsElsewhere;
    return std::malloc(size);
}

class Allocation : public HostTest, protected Tool {};

TEST_F(Allocation, FrameThreadAllocatesNothingOfItsOwn)
{
    constexpr unsigned kFrames = 200;
    // The host platform's lists grow a few times, and it makes a licence for every frame.
    constexpr unsigned kHostGrowth = 20;

    tIsTestThread = true;
    for (const int mapped : {0, 1}) {
        usePhone(smallPhone());
        host::setProperty(vorn::kOverlayDisableProperty, mapped);
        ASSERT_EQ(HUX_Open(), 1);
        ASSERT_EQ(HUX_Init(), 1);
        g_allocationsElsewhere = 0;
        ASSERT_EQ(start(), VORN_RET_OK);
        ASSERT_TRUE(waitForFrames(kFrames));
        closeAndDelete();

        const unsigned licences = host::callCount(host::Call::WaitSof);
        EXPECT_GE(g_allocationsElsewhere, licences);
        EXPECT_LE(g_allocationsElsewhere, licences + kHostGrowth);
    }
}

} // namespace

void* operator new(size_t size)
{
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc{};
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}
