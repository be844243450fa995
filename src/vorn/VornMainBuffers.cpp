// Giving the controller's buffer records memory, filling them, and taking the memory back.
#include "vorn/VornMain.h"

#include "base/Address.h"

#include <algorithm>
#include <cstring>

namespace NSVORN {
namespace {

constexpr uint32_t kSizeAlignment = 32;

/// Runs the utility's operations on one record of an array, and remembers whether any failed.
class BufferSteps {
public:
    BufferSteps(const vorn::Log& log, VornUtility* utility, uint32_t count, XMEM_BUF_INFO* buffers)
        : mLog{log}, mUtility{utility}, mBuffers{buffers, std::max(count, 1u)}
    {
        VORN_LOGD(mLog, "bufCnt(%d)", count);
    }

    uint32_t count() const { return static_cast<uint32_t>(mBuffers.size()); }

    void run(int (VornUtility::*step)(XMEM_BUF_INFO*), const char* name, uint32_t index)
    {
        // There is no utility after uninit().
        if (mUtility && (mUtility->*step)(&mBuffers[index]) >= 0)
            return;
        mFailed = true;
        if (count() == 1)
            VORN_LOGE(mLog, "%s() error", name);
        else
            VORN_LOGE(mLog, "%s() error, i(%d)", name, index);
    }

    uint32_t finish() const
    {
        VORN_LOGD(mLog, "-");
        return mFailed ? VORN_RET_FAIL : VORN_RET_OK;
    }

private:
    const vorn::Log& mLog;
    VornUtility* const mUtility;
    const std::span<XMEM_BUF_INFO> mBuffers;
    bool mFailed = false;
};

bool hasMemory(const XMEM_BUF_INFO& buffer)
{
    return buffer.virtAddr != 0;
}

} // namespace

uint32_t VornMain::createMemBuf(uint32_t& size, uint32_t count, XMEM_BUF_INFO* buffers)
{
    const Log log{kTag, __func__};
    BufferSteps steps{log, m_pVornUtilityObj.get(), count, buffers};
    const uint32_t rounded = (size + kSizeAlignment - 1) & ~(kSizeAlignment - 1);
    VORN_LOGD(log, "memSize(%u),alingSize(%u)", size, rounded);
    size = rounded;

    for (uint32_t i = 0; i < steps.count(); ++i) {
        buffers[i].size = rounded;
        steps.run(&VornUtility::allocVirtBuf, "allocVirtBuf", i);
        steps.run(&VornUtility::mapPhyAddr, "mapPhyAddr", i);
    }
    return steps.finish();
}

uint32_t VornMain::destroyMemBuf(uint32_t count, XMEM_BUF_INFO* buffers)
{
    const Log log{kTag, __func__};
    BufferSteps steps{log, m_pVornUtilityObj.get(), count, buffers};
    for (uint32_t i = 0; i < steps.count(); ++i) {
        // A gap in a set is normal. Asking for one missing buffer is not, and the utility says so.
        if (!hasMemory(buffers[i]) && steps.count() > 1) {
            VORN_LOGD(log, "Buffer doesn't exist, i(%d)", i);
            continue;
        }
        VORN_LOGD_IF(!hasMemory(buffers[i]), log, "Buffer doesn't exist");
        steps.run(&VornUtility::unmapPhyAddr, "unmapPhyAddr", i);
        steps.run(&VornUtility::freeVirtBuf, "freeVirtBuf", i);
    }
    return steps.finish();
}

void VornMain::allocateBuffers(std::span<XMEM_BUF_INFO> buffers, uint32_t size)
{
    // ION refuses an empty buffer, and in its standard mode one refusal spoils every later request.
    if (size != 0)
        createMemBuf(size, static_cast<uint32_t>(buffers.size()), buffers.data());
}

void VornMain::releaseBuffers(std::span<XMEM_BUF_INFO> buffers)
{
    if (std::any_of(buffers.begin(), buffers.end(), hasMemory))
        destroyMemBuf(static_cast<uint32_t>(buffers.size()), buffers.data());
    std::fill(buffers.begin(), buffers.end(), XMEM_BUF_INFO{});
}

void VornMain::releasePreviewBuffers()
{
    mLastRawAddr = 0;
    releaseBuffers(mPrvIMemInfo);
    releaseBuffers(mPrvIMemInfoRRZO);
    releaseBuffers(mDispIMemInfo);
}

void VornMain::releaseCaptureBuffers()
{
    releaseBuffer(mRawIMemInfo);
    mJpgIMemInfo.size = mJpgCapacity;
    releaseBuffer(mJpgIMemInfo);
    releaseBuffer(mQvIMemInfo);
    releaseBuffer(mCapIMemInfo);
}

uint32_t VornMain::requireMemory(const Log& log, const char* name, const XMEM_BUF_INFO& buffer)
{
    if (hasMemory(buffer))
        return VORN_RET_OK;
    VORN_LOGE(log, "%s Get the memory fail", name);
    return VORN_RET_NO_MEMORY;
}

uint32_t VornMain::copyImage(const Log& log, const char* name, const XMEM_BUF_INFO& buffer,
                             uint64_t image, uint32_t size)
{
    if (const uint32_t result = requireMemory(log, name, buffer); result != VORN_RET_OK)
        return result;
    // A capture callback may hand the capture buffer itself to a handler.
    std::memmove(vorn::toPointer(buffer.virtAddr), vorn::toPointer(image),
                 std::min(size, buffer.size));
    if (size <= buffer.size)
        return VORN_RET_OK;
    VORN_LOGE(log, "%s is too small(%u), need(%u)", name, buffer.size, size);
    return VORN_RET_NO_MEMORY;
}

} // namespace NSVORN
