#include "surfaceview/Page.h"

#include "base/Address.h"

#include <algorithm>
#include <cstring>

namespace vorn {
namespace {

/// Positions travel unsigned, so one left of the panel or above it arrives wrapped.
int64_t signedPosition(uint32_t position)
{
    return static_cast<int32_t>(position);
}

/// The piece of a run that lies between 0 and a limit.
struct Visible {
    int64_t skipped; ///< At the start of the run.
    int64_t start;
    int64_t length; ///< 0 or less if nothing is visible.
};

Visible clip(int64_t start, int64_t length, int64_t limit)
{
    const int64_t first = std::max<int64_t>(start, 0);
    return {first - start, first, std::min(start + length, limit) - first};
}

} // namespace

void drawFrame(const Page& page, const vornOvlLayer_s& layer)
{
    std::memset(page.bytes.data(), 0, page.bytes.size());

    const int64_t rowBytes = int64_t{layer.bufW} * kFrameBytesPerPixel;
    const Visible across =
        clip(signedPosition(layer.panelX) * page.bytesPerPixel, rowBytes, page.bytesPerLine);
    if (across.length <= 0)
        return;
    const auto lines = static_cast<int64_t>(page.bytes.size() / page.bytesPerLine);
    const Visible down = clip(signedPosition(layer.panelY), layer.bufH, lines);

    const auto* frame = toPointer<const uint8_t>(layer.bufVA);
    for (int64_t row = 0; row < down.length; ++row) {
        std::memcpy(&page.bytes[(down.start + row) * page.bytesPerLine + across.start],
                    &frame[(down.skipped + row) * rowBytes + across.skipped], across.length);
    }
}

} // namespace vorn
