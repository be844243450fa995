// A mapped-mode refresh on the default panel, against clearing one page and copying the rows.
#include "Bar.h"
#include "base/Address.h"
#include "base/Properties.h"
#include "surfaceview/VornSurfaceView.h"

#include <host/Control.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr host::Panel kPanel;
constexpr unsigned kWidth = 720;
constexpr unsigned kHeight = 1280;
constexpr unsigned kLeft = (kPanel.width - kWidth) / 2;
constexpr unsigned kTop = (kPanel.height - kHeight) / 2;
constexpr size_t kRowBytes = kWidth * 2;

void refresh(benchmark::State& state)
{
    host::reset();
    host::setProperty(vorn::kOverlayDisableProperty, 1);
    const std::vector<uint8_t> frame(kRowBytes * kHeight, 0xFF);
    const std::unique_ptr<NSVORN::VornSurfaceView> surface{
        NSVORN::VornSurfaceView::createInstance(0)};
    surface->init();
    surface->setOverlayInfo(0, kLeft, kTop, kWidth, kHeight, 0, vorn::toAddress(frame.data()), 0);

    for (auto _ : state) {
        if (surface->refresh() != VORN_RET_OK) {
            state.SkipWithError("refresh failed");
            break;
        }
    }
}

// Takes turns on the same two pages, or it would have the caches on its side.
void clearAndCopy(benchmark::State& state)
{
    constexpr size_t kPixelBytes = kPanel.bitsPerPixel / 8;
    constexpr size_t kLineBytes = kPanel.virtualWidth * kPixelBytes;
    constexpr size_t kPageBytes = kLineBytes * kPanel.height;

    host::reset();
    const std::vector<uint8_t> frame(kRowBytes * kHeight, 0xFF);
    uint8_t* const pages = host::frameBufferMemory().data();
    std::memset(pages, 0, 2 * kPageBytes); // As init() does; the first touch is slow.
    // Given a constant length, the compiler may put a copy of its own in the place of memcpy.
    size_t rowBytes = kRowBytes;
    benchmark::DoNotOptimize(rowBytes);

    size_t turn = 0;
    for (auto _ : state) {
        uint8_t* const page = pages + turn++ % 2 * kPageBytes;
        std::memset(page, 0, kPageBytes);
        for (size_t row = 0; row < kHeight; ++row) {
            std::memcpy(page + (kTop + row) * kLineBytes + kLeft * kPixelBytes,
                        &frame[row * rowBytes], rowBytes);
        }
        benchmark::ClobberMemory();
    }
}

const bench::Bar kRefresh{"MappedRefresh", refresh, clearAndCopy, 1.2};

} // namespace
