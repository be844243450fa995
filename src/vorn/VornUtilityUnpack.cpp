// Unpacks RAW images into 16-bit samples.
//
// A packed line is a little-endian bit stream, so four pixels make a group of 5 bytes at 10 bits
// and of 6 bytes at 12. One 64-bit word takes a group in, and gives its four samples out.
#include "base/Address.h"
#include "vorn/VornUtilityLog.h"
#include "vorn/VornUtilityRaw.h"

#include <bit>
#include <cstring>

using namespace vorn;

namespace {

static_assert(std::endian::native == std::endian::little);

using Sample = uint16_t;
/// Two words side by side. The compiler turns this into whatever vector unit the target has.
using WordPair [[gnu::vector_size(16)]] = uint64_t;

constexpr size_t groupBytes(unsigned bits)
{
    return kPixelsPerRawGroup * bits / 8;
}

/// The bytes of a line's groups, the last of which is whole even if not all its pixels are used.
constexpr size_t lineBytes(size_t width, unsigned bits)
{
    return (width + kPixelsPerRawGroup - 1) / kPixelsPerRawGroup * groupBytes(bits);
}

/// Spreads the group at the bottom of each word over its four 16-bit lanes: first two pixels to
/// each half, then one to each quarter. Whatever lies above the group is dropped.
template <unsigned Bits, typename Words>
Words spread(Words packed)
{
    constexpr uint64_t kTwoPixels = (uint64_t{1} << 2 * Bits) - 1;
    constexpr uint64_t kOnePixelPerHalf = ((uint64_t{1} << Bits) - 1) * 0x1'0000'0001;

    const Words halves = (packed & kTwoPixels) | (packed << (32 - 2 * Bits) & kTwoPixels << 32);
    return (halves & kOnePixelPerHalf) | (halves << (16 - Bits) & kOnePixelPerHalf << 16);
}

template <size_t Bytes = sizeof(uint64_t)>
uint64_t load(const uint8_t* from)
{
    uint64_t word = 0;
    std::memcpy(&word, from, Bytes);
    return word;
}

template <unsigned Bits>
void unpackLine(const uint8_t* in, uint8_t* out, size_t width)
{
    constexpr size_t kGroup = groupBytes(Bits);

    // Loading a whole word reads into the next group, so the line's last group is left out here.
    for (; width > 2 * kPixelsPerRawGroup; width -= 2 * kPixelsPerRawGroup) {
        const WordPair samples = spread<Bits>(WordPair{load(in), load(in + kGroup)});
        std::memcpy(out, &samples, sizeof samples);
        in += 2 * kGroup;
        out += sizeof samples;
    }

    const bool twoGroupsLeft = width > kPixelsPerRawGroup;
    const WordPair samples =
        spread<Bits>(WordPair{load<kGroup>(in), twoGroupsLeft ? load<kGroup>(in + kGroup) : 0});
    std::memcpy(out, &samples, width * sizeof(Sample));
}

template <unsigned Bits>
void unpackLines(const uint8_t* in, uint8_t* out, size_t width, size_t height, size_t stride)
{
    for (size_t y = 0; y < height; ++y)
        unpackLine<Bits>(in + y * stride, out + y * width * sizeof(Sample), width);
}

void widenBytes(const uint8_t* in, uint8_t* out, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const Sample sample = in[i];
        std::memcpy(out + i * sizeof sample, &sample, sizeof sample);
    }
}

/// Callers need not fill in a record's size, and 0 says that they have not.
bool holds(const XMEM_BUF_INFO& buffer, size_t count, size_t itemBytes)
{
    return buffer.size == 0 || count <= buffer.size / itemBytes;
}

uint32_t unpack(const Log& log, const XMEM_BUF_INFO& source, const XMEM_BUF_INFO& destination,
                size_t width, size_t height, unsigned bits, size_t stride)
{
    // The capture record counts its depth as an index from 8 bits, so a caller that passes that on
    // must hear of it rather than find an empty image.
    if (bits != 8 && bits != 10 && bits != 12) {
        VORN_LOGE(log, "NOT SUPPORT bitDepth(%u)", bits);
        return VORN_RET_INVALID;
    }

    const auto* in = toPointer<const uint8_t>(source.virtAddr);
    auto* out = toPointer<uint8_t>(destination.virtAddr);
    if (!in || !out) {
        VORN_LOGE(log, "null buffer, srcVA(%p),dstVA(%p)", toPointer(source.virtAddr),
                  toPointer(destination.virtAddr));
        return VORN_RET_INVALID;
    }

    const size_t pixels = width * height;
    if (pixels == 0)
        return VORN_RET_OK;

    const size_t sourceBytes = bits == 8 ? pixels : (height - 1) * stride + lineBytes(width, bits);
    if (!holds(source, sourceBytes, 1) || !holds(destination, pixels, sizeof(Sample))) {
        VORN_LOGE(log, "buffer too small, srcSZ(%u),dstSZ(%u)", source.size, destination.size);
        return VORN_RET_INVALID;
    }

    if (bits == 8)
        widenBytes(in, out, pixels);
    else if (bits == 10)
        unpackLines<10>(in, out, width, height, stride);
    else
        unpackLines<12>(in, out, width, height, stride);
    return VORN_RET_OK;
}

} // namespace

uint32_t NSVORN::VornUtility::rawImgUnpack(XMEM_BUF_INFO srcImem, XMEM_BUF_INFO dstImem,
                                           unsigned width, unsigned height, unsigned bitsPerPixel,
                                           unsigned stride)
{
    const Log log{kUtilityName, __func__};
    VORN_UTILITY_LOGD(log, "srcImem : VA(0x%p),PA(0x%p),ID(%d),SZ(%u)", toPointer(srcImem.virtAddr),
                      toPointer(srcImem.phyAddr), srcImem.memID, srcImem.size);
    VORN_UTILITY_LOGD(log, "dstImem : VA(0x%p),PA(0x%p),ID(%d),SZ(%u)", toPointer(dstImem.virtAddr),
                      toPointer(dstImem.phyAddr), dstImem.memID, dstImem.size);
    VORN_UTILITY_LOGD(log, "imgW(%u),imgH(%u),bitDepth(%u),stride(%u)", width, height, bitsPerPixel,
                      stride);
    const uint32_t result = unpack(log, srcImem, dstImem, width, height, bitsPerPixel, stride);
    VORN_UTILITY_LOGD(log, "-");
    return result;
}
