// The utility object, and its operations on platform image buffers.
#include "base/Address.h"
#include "base/Properties.h"
#include "vorn/VornUtilityLog.h"

#include <platform/ImageBuffer.h>

#include <new>

using namespace vorn;

// Creates the utility object, gives back platform image buffers and logs the arguments of
// conversion requests. The debug switch starts at zero, and createInstance() loads it from a
// property, so the lines that test it stay silent until then. imageProcess() passes its two null
// working buffers through deallocBuffer(), whose null path makes that harmless.
constinit std::atomic<uint32_t> mDebugEnable{0};

namespace NSVORN {

VornUtility* VornUtility::createInstance()
{
    const Log log{kUtilityName, __func__};
    VORN_LOGD(log, "createInstance");
    // Relaxed order is enough because the switch guards no other data: a thread that sees the new
    // value late only gains or loses a log line.
    mDebugEnable.store(readProperty(kUtilityDebugProperty), std::memory_order_relaxed);
    // When memory runs out the caller gets a null pointer, not an exception, and has to test for
    // it.
    return new (std::nothrow) VornUtility;
}

void VornUtility::destroyInstance() {}

VornUtility::~VornUtility() = default;

int VornUtility::ImageallocBuffer(zcam::IImageBuffer*&, unsigned, unsigned, unsigned, XMEM_BUF_INFO)
{
    return 1;
}

int VornUtility::deallocBuffer(zcam::IImageBuffer*& buffer)
{
    const Log log{kUtilityName, __func__};
    if (!buffer) {
        VORN_UTILITY_LOGD(log, "free a null buffer");
        return 0;
    }
    // Unlocking comes first, while this reference still keeps the buffer alive.
    buffer->unlockForUser(kUtilityName);
    buffer->releaseRef(buffer);
    // The pointer is the caller's own, so clearing it sends a repeated call down the null path,
    // which returns 0.
    buffer = nullptr;
    return 1;
}

uint32_t VornUtility::imageProcess(unsigned Informat, unsigned Outformat, unsigned srcImgW,
                                   unsigned srcImgH, unsigned orientation, unsigned flip,
                                   XMEM_BUF_INFO srcImem, XMEM_BUF_INFO dstImem, unsigned, unsigned)
{
    const Log log{kUtilityName, __func__};
    VORN_UTILITY_LOGD(log, "Informat(0x%x), Outformat(0x%x)", Informat, Outformat);
    VORN_UTILITY_LOGD(log, "srcImgW(%u), srcImgH(%u)", srcImgW, srcImgH);
    VORN_UTILITY_LOGD(log, "orientaion(%u) ,flip(%u)", orientation, flip);
    VORN_UTILITY_LOGD(log, "srcImem: size(%u), vir(0x%p), phy(0x%p), mimID(%d)", srcImem.size,
                      toPointer(srcImem.virtAddr), toPointer(srcImem.phyAddr), srcImem.memID);
    VORN_UTILITY_LOGD(log, "dstImem: size(%u), vir(0x%p), phy(0x%p), mimID(%d)", dstImem.size,
                      toPointer(dstImem.virtAddr), toPointer(dstImem.phyAddr), dstImem.memID);

    // With no conversion to run, the two working buffers are never created.
    zcam::IImageBuffer* source = nullptr;
    zcam::IImageBuffer* destination = nullptr;
    deallocBuffer(source);
    deallocBuffer(destination);

    VORN_UTILITY_LOGD(log, "-");
    return VORN_RET_OK;
}

} // namespace NSVORN
