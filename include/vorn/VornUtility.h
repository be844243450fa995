// Image memory, the size rules of the image formats, and RAW unpacking.
#pragma once

#include <vorn/VornImageFormat.h>
#include <vorn/VornMemory.h>
#include <vorn/VornResult.h>

#include <atomic>
#include <cstdint>

namespace zcam {
class IImageBuffer;
}

/// The utility's debug switch. Every createInstance() reads it afresh from its property.
extern std::atomic<uint32_t> mDebugEnable;
static_assert(sizeof mDebugEnable == sizeof(uint32_t));

namespace NSVORN {

/// Has no lock. The life cycle and the buffer operations belong to one thread at a time, except
/// that cacheSyncbyRange() may run on any thread between init() and uninit(). The format rules and
/// the image operations keep no state and need no init().
class VornUtility {
public:
    // ---- Life cycle

    /// Null when out of memory. The caller deletes the object, after uninit().
    static VornUtility* createInstance();
    /// Does nothing.
    void destroyInstance();

    VornUtility() = default;
    VornUtility(const VornUtility&) = delete;
    VornUtility& operator=(const VornUtility&) = delete;
    virtual ~VornUtility();

    /// Opens ION in the mode that the kernel offers. Returns 1, or 0 on failure. Called again, it
    /// opens only what is not open.
    int init();
    /// Closes whatever is open. Returns 1.
    int uninit();

    // ---- Buffers, in calling order. Each returns 0, or -1 on failure.

    /// Allocates and maps `size` bytes, and fills in `memID` and `virtAddr`. A failure leaves
    /// `memID` kNoMemID and `virtAddr` 0, so that a record used again forgets its freed buffer. In
    /// the standard mode a failure also closes the ION device, so that all allocations fail until
    /// the next init().
    int allocVirtBuf(XMEM_BUF_INFO* pInfo);
    /// Fills in `phyAddr`, in the legacy mode only.
    int mapPhyAddr(XMEM_BUF_INFO* pInfo);
    /// Synchronises the whole buffer. Always fails in the standard mode, which has no means to.
    int cacheSyncbyRange(XMEM_CACHECTRL_ENUM operation, XMEM_BUF_INFO* pInfo);
    /// Does nothing: a device address lasts as long as its buffer.
    int unmapPhyAddr(XMEM_BUF_INFO* pInfo);
    /// Gives back all that it can, even when a step fails, so never call it twice for one buffer.
    /// The record is left as it is, for its owner to reset.
    ///
    /// In the standard mode a record with a negative `memID` and an address stands for a block from
    /// the C heap, and its address is handed to free().
    int freeVirtBuf(XMEM_BUF_INFO* pInfo);

    // ---- Platform image buffers

    /// Creates nothing and returns 1.
    int ImageallocBuffer(zcam::IImageBuffer*& buffer, unsigned, unsigned, unsigned, XMEM_BUF_INFO);
    /// Releases the buffer and clears the pointer. Returns 1, or 0 if it was null.
    int deallocBuffer(zcam::IImageBuffer*& buffer);

    // ---- Format rules. Results are VORN_RET_OK, or VORN_RET_INVALID for a format without a rule.

    /// Replaces the size by the preview size for that width.
    void queryPrvSize(unsigned& width, unsigned& height);
    /// Keeps a size that is a capture size, and replaces any other by the next wider one.
    void queryCapSize(unsigned& width, unsigned& height);
    /// Rounds the stride up as packed RAW needs it. `pixel_byte` gets the bytes of four pixels.
    uint32_t queryRAWImgFormatInfo(unsigned imgFmt, unsigned u4ImgWidth, unsigned& u4Stride,
                                   unsigned& pixel_byte);
    /// Sets the stride of a full-G format. Leaves `pixel_byte` alone.
    uint32_t queryRAWImgFullGInfo(unsigned imgFmt, unsigned u4ImgWidth, unsigned& u4Stride,
                                  unsigned& pixel_byte);
    /// The bytes of an image without line padding; 0 for a format without a rule.
    uint32_t queryImageSize(unsigned imgFormat, unsigned width, unsigned height, unsigned& size);
    /// The line length of plane 0, 1 or 2: in bytes for packed RAW, otherwise in pixels.
    uint32_t queryImageStride(unsigned imgFormat, unsigned width, unsigned plane, unsigned* stride);

    // ---- Image operations

    /// Converts nothing: it logs its arguments and returns VORN_RET_OK.
    uint32_t imageProcess(unsigned Informat, unsigned Outformat, unsigned srcImgW, unsigned srcImgH,
                          unsigned orientation, unsigned flip, XMEM_BUF_INFO srcImem,
                          XMEM_BUF_INFO dstImem, unsigned, unsigned);

    /// Turns packed RAW into width x height 16-bit samples. `bitsPerPixel` is 8, 10 or 12: a count
    /// of bits, where the capture record's `bitDepth` is an index (8 + 2 x `bitDepth` bits). Source
    /// lines are `stride` bytes apart and hold whole groups of four pixels, except at 8 bits, where
    /// the source is one run without padding.
    ///
    /// Returns VORN_RET_INVALID, having written nothing, for any other depth, or if a record has
    /// no address or too small a `size`. A `size` of 0 stands for "large enough".
    uint32_t rawImgUnpack(XMEM_BUF_INFO srcImem, XMEM_BUF_INFO dstImem, unsigned width,
                          unsigned height, unsigned bitsPerPixel, unsigned stride);

private:
    enum class IonMode : uint32_t { Standard = 0, Legacy = 1 };

    // A descriptor is negative while it is not open.
    int32_t mIonClientFd = -1; ///< Legacy mode.
    int32_t mMemDevFd = -1;    ///< Standard mode.
    int32_t mIonDevFd = -1;    ///< Standard mode.
    int32_t mAllocCount = 0;   ///< Live buffers, counted in the standard mode only.
    IonMode mIonMode = IonMode::Legacy;
};

} // namespace NSVORN
