/*
 * Compares rawImgUnpack() with a slow reference that gathers each sample bit by bit, and checks
 * which calls it refuses. Image owns the packed input and the output samples, along with the two
 * records that point to them. Tests build a valid Image, then change its records or dimensions to
 * cause a fault. Since the samples start out as kUnwritten, a refused call can be shown to have
 * written nothing.
 */
#include "base/Address.h"
#include "utility/UtilityTest.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <string>

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// No unpacked sample can have this value, as the widest depth, 12 bits, ends at 4095.
constexpr uint16_t kUnwritten = 0xFFFF;

// The attribute lets the compiler check the arguments against the text. Anything beyond 255
// characters is cut off.
[[gnu::format(printf, 1, 2)]] std::string format(const char* text, ...)
{
    std::array<char, 256> line{};
    va_list values;
    va_start(values, text);
    std::vsnprintf(line.data(), line.size(), text, values);
    va_end(values);
    return line.data();
}

/// Random pixels, in a block that ends with their last group, so that the address sanitizer sees
/// any read beyond it.
struct Image {
    // Members are initialised in the order of their declaration, so width and bits are set before
    // lineBytes() reads them. The last line goes without padding: 10 by 3 pixels at 10 bits with a
    // padding of 5 have 15 bytes a line, a stride of 20 and a block of 3 * 20 - 5 = 55 bytes. At 8
    // bits, lines follow each other directly and the padding has no effect on the block.
    Image(unsigned imageWidth, unsigned imageHeight, unsigned bitDepth, unsigned padding)
        : width{imageWidth}, height{imageHeight}, bits{bitDepth}, stride{lineBytes() + padding},
          packed(bits == 8 ? width * height : height * stride - padding),
          samples(width * height, kUnwritten)
    {
        // Seeding with the width makes a failure repeatable.
        std::minstd_rand random{width};
        for (uint8_t& byte : packed)
            byte = random() >> 8;
    }

    // Lines are made of whole groups of four samples, 5 bytes each at 10 bits and 6 at 12. A width
    // of 5 at 10 bits is rounded up to two groups, or 10 bytes.
    unsigned lineBytes() const { return (width + 3) / 4 * bits / 2; }

    std::vector<uint16_t> unpackBitByBit() const
    {
        std::vector<uint16_t> result(width * height);
        for (unsigned i = 0; i < result.size(); ++i) {
            // At 8 bits the stride is ignored, and rawImgUnpack() is expected to do the same.
            const uint8_t* line = &packed[i / width * (bits == 8 ? width : stride)];
            for (unsigned bit = 0; bit < bits; ++bit) {
                // Samples are packed from the lowest bit up. At 10 bits, sample 1 starts at
                // position 10, which is bit 2 of byte 1.
                const unsigned position = i % width * bits + bit;
                result[i] |= (line[position / 8] >> position % 8 & 1) << bit;
            }
        }
        return result;
    }

    // The record only borrows the block, and its size is in bytes, not elements.
    template <typename T>
    static XMEM_BUF_INFO recordOf(const std::vector<T>& block)
    {
        return {.size = static_cast<uint32_t>(block.size() * sizeof(T)),
                .virtAddr = vorn::toAddress(block.data())};
    }

    unsigned width, height, bits, stride;
    std::vector<uint8_t> packed;
    std::vector<uint16_t> samples;
    // Both records must be declared after the vectors whose addresses they take. A copied Image
    // would still point to the blocks of the original.
    XMEM_BUF_INFO source = recordOf(packed);
    XMEM_BUF_INFO destination = recordOf(samples);
};

class Unpacking : public UtilityTest {
protected:
    uint32_t unpack(Image& image)
    {
        return utility->rawImgUnpack(image.source, image.destination, image.width, image.height,
                                     image.bits, image.stride);
    }
};

TEST_F(Unpacking, MatchesABitByBitReference)
{
    for (const unsigned bits : {8, 10, 12}) {
        // The widths run through every remainder of a group of four, so lines that end in a
        // partial group are covered at each depth.
        for (unsigned width = 1; width <= 41; ++width) {
            for (const unsigned padding : {0, 7}) {
                SCOPED_TRACE(testing::Message() << bits << ' ' << width << ' ' << padding);
                Image image{width, 3, bits, padding};
                ASSERT_EQ(unpack(image), VORN_RET_OK);
                ASSERT_EQ(image.samples, image.unpackBitByBit());
            }
        }
    }
}

TEST_F(Unpacking, SizeOfZeroIsTrusted)
{
    Image image{10, 2, 10, 3};
    // A size of 0 turns off the size check for that record. The blocks themselves are still
    // complete.
    image.source.size = image.destination.size = 0;
    EXPECT_EQ(unpack(image), VORN_RET_OK);
    EXPECT_EQ(image.samples, image.unpackBitByBit());
}

TEST_F(Unpacking, MissingOrShortBufferIsRefusedUnwritten)
{
    // Each line names both records, so that one mixed up with the other shows.
    const auto missing = [](const Image& image) {
        return format("[rawImgUnpack]null buffer, srcVA(%p),dstVA(%p)",
                      vorn::toPointer(image.source.virtAddr),
                      vorn::toPointer(image.destination.virtAddr));
    };
    const auto tooSmall = [](const Image& image) {
        return format("[rawImgUnpack]buffer too small, srcSZ(%u),dstSZ(%u)", image.source.size,
                      image.destination.size);
    };
    // Lambdas without captures convert to these function pointers. The error text is built after
    // the fault has been applied, so it shows the altered addresses and sizes.
    const struct {
        void (*apply)(Image&);
        std::string (*error)(const Image&);
    } faults[] = {
        {[](Image& image) { image.source.virtAddr = 0; }, missing},
        {[](Image& image) { image.destination.virtAddr = 0; }, missing},
        {[](Image& image) { --image.source.size; }, tooSmall},
        {[](Image& image) { --image.destination.size; }, tooSmall},
        // Byte counts that overflow 32 bits, and 64.
        {[](Image& image) { image.width = image.height = image.stride = 1u << 16; }, tooSmall},
        {[](Image& image) {
             // The pixel count just fits into 64 bits, but twice that, the byte count of the
             // samples, does not. With the source size at 0, the refusal has to come from the
             // destination.
             image.width = image.height = ~0u;
             image.source.size = 0;
         },
         tooSmall},
    };
    for (const unsigned bits : {8, 10, 12}) {
        for (const auto& fault : faults) {
            SCOPED_TRACE(testing::Message() << bits << ' ' << &fault - faults);
            host::clearLog();
            Image image{10, 3, bits, 5};
            fault.apply(image);
            EXPECT_EQ(unpack(image), VORN_RET_INVALID);
            EXPECT_THAT(image.samples, Each(kUnwritten));
            EXPECT_THAT(errorLines(), ElementsAre(fault.error(image)));
        }
    }
}

TEST_F(Unpacking, OtherDepthIsRefusedUnwritten)
{
    // Among them the capture record's indices for 8, 10, 12 and 14 bits.
    for (const unsigned bits : {0u, 1u, 2u, 3u, 9u, 11u, 14u, 16u, ~0u}) {
        SCOPED_TRACE(bits);
        host::clearLog();
        Image image{8, 2, 12, 0};
        // Changed only after the blocks are laid out for 12 bits, because the constructor would
        // size them by this number.
        image.bits = bits;
        EXPECT_EQ(unpack(image), VORN_RET_INVALID);
        EXPECT_THAT(image.samples, Each(kUnwritten));
        EXPECT_THAT(errorLines(), ElementsAre("[rawImgUnpack]NOT SUPPORT bitDepth(" +
                                              std::to_string(bits) + ")"));
    }
}

TEST_F(Unpacking, EmptyImageWritesNothing)
{
    void (*const changes[])(Image&) = {
        [](Image& image) { image.height = 0; },
        [](Image& image) { image.width = 0; },
    };
    // The records keep their full size and valid addresses, so an empty image is accepted as such
    // and not refused for its buffers.
    for (const auto& change : changes) {
        Image image{8, 2, 12, 0};
        change(image);
        EXPECT_EQ(unpack(image), VORN_RET_OK);
        EXPECT_THAT(image.samples, Each(kUnwritten));
    }
    EXPECT_THAT(errorLines(), IsEmpty());
}

} // namespace
