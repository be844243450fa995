// Unpacking a full-size RAW image, against a plain copy of as many bytes as it writes.
#include "Bar.h"
#include "base/Address.h"

#include <vorn/VornUtility.h>

#include <cstring>
#include <vector>

namespace {

constexpr unsigned kWidth = 4000;
constexpr unsigned kHeight = 3000;
constexpr unsigned kOutputBytes = kWidth * kHeight * sizeof(uint16_t);

/// Filled, so that every page exists before the clock starts.
std::vector<uint8_t> newBuffer(size_t size)
{
    return std::vector<uint8_t>(size, 0x5A);
}

template <uint32_t Format, unsigned Bits>
void unpack(benchmark::State& state)
{
    NSVORN::VornUtility utility;
    unsigned stride = 0;
    utility.queryImageStride(Format, kWidth, 0, &stride);
    auto packed = newBuffer(stride * kHeight);
    auto samples = newBuffer(kOutputBytes);
    const XMEM_BUF_INFO source{.size = stride * kHeight,
                               .virtAddr = vorn::toAddress(packed.data())};
    const XMEM_BUF_INFO destination{.size = kOutputBytes,
                                    .virtAddr = vorn::toAddress(samples.data())};

    for (auto _ : state) {
        if (utility.rawImgUnpack(source, destination, kWidth, kHeight, Bits, stride) !=
            VORN_RET_OK) {
            state.SkipWithError("rawImgUnpack failed");
            break;
        }
    }
}

void copyOutput(benchmark::State& state)
{
    const auto from = newBuffer(kOutputBytes);
    auto to = newBuffer(kOutputBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kOutputBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

const bench::Bar kUnpack10{"Unpack10Bits", unpack<IMG_FMT_RAW10, 10>, copyOutput, 2.5};
const bench::Bar kUnpack12{"Unpack12Bits", unpack<IMG_FMT_RAW12, 12>, copyOutput, 2.5};

} // namespace
