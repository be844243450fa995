#include "base/Address.h"
#include "surface/SurfaceFixture.h"

#include <algorithm>

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Two pages of three lines, each of 4 pixels of 2 bytes, and 4 spare bytes.
constexpr host::Panel kPanel{
    .width = 3, .height = 3, .virtualWidth = 4, .bitsPerPixel = 16, .memoryBytes = 52};
const std::string kBlack = "........|........|........|";
const std::string kSpare = "####";

/// The display's memory as text: "." is black, "#" is junk, and "|" ends a line.
std::string screen(size_t lineBytes = 8)
{
    std::string text;
    size_t count = 0;
    for (const uint8_t byte : host::frameBufferMemory()) {
        text += byte == 0 ? '.' : byte > 'z' ? '#' : static_cast<char>(byte);
        if (++count % lineBytes == 0)
            text += '|';
    }
    return text;
}

/// The first line of each page that the display was panned to.
std::vector<uint32_t> takePans()
{
    std::vector<uint32_t> offsets;
    for (const host::DisplayRequest& request : host::takeDisplayRequests()) {
        if (request.number != FBIOPUT_VSCREENINFO)
            continue;
        EXPECT_EQ(request.screen.yres_virtual, 2 * kPanel.height);
        EXPECT_EQ(request.screen.activate, 128u);
        offsets.push_back(request.screen.yoffset);
    }
    return offsets;
}

class Mapped : public SurfaceFixture {
protected:
    uint32_t show(unsigned x, unsigned y, unsigned width = 2, const char* pixels = "AaBbCcDd")
    {
        const unsigned height = std::string_view{pixels}.size() / 2 / width;
        surface->setOverlayInfo(0, x, y, width, height, 0, vorn::toAddress(pixels), 0);
        return surface->refresh();
    }
};

TEST_F(Mapped, FramesAlternateBetweenThePagesAndLeaveTheShownOneAlone)
{
    create(Mode::Mapped, kPanel);
    ASSERT_EQ(surface->init(), 0u);
    EXPECT_EQ(screen(), kBlack + kBlack + kSpare);
    EXPECT_THAT(takePans(), ElementsAre(0));

    const std::string first = "AaBb....|CcDd....|........|";
    const std::string second = "........|AaBb....|CcDd....|";
    EXPECT_EQ(show(0, 0), 0u);
    EXPECT_EQ(screen(), first + kBlack + kSpare);
    EXPECT_EQ(show(0, 1), 0u);
    EXPECT_EQ(screen(), first + second + kSpare);
    EXPECT_EQ(surface->getFBNo(), 2u);
    EXPECT_EQ(show(0, 1), 0u);
    EXPECT_EQ(screen(), second + second + kSpare);
    EXPECT_THAT(takePans(), ElementsAre(0, 3, 0));

    EXPECT_EQ(surface->resetLayer(99), 0u);
    EXPECT_EQ(screen(), kBlack + kBlack + kSpare);
    EXPECT_THAT(host::takeDisplayRequests(), IsEmpty());

    // The turn of the pages outlasts the device.
    EXPECT_EQ(surface->uninit(), 0u);
    EXPECT_EQ(surface->init(), 0u);
    EXPECT_THAT(takePans(), ElementsAre(3));
}

TEST_F(Mapped, PositionCountsPanelPixels)
{
    open(Mode::Mapped, {.width = 3, .height = 2, .virtualWidth = 3, .bitsPerPixel = 32});
    EXPECT_EQ(show(1, 0), 0u);
    EXPECT_EQ(screen(12), "....AaBb....|....CcDd....|............|............|");
}

TEST_F(Mapped, FrameIsClippedToItsPage)
{
    const struct {
        unsigned x, y;
        std::string page;
    } cases[] = {
        {3, 0, "......Aa|......Cc|........|"},
        {1, 2, "........|........|..AaBb..|"},
        {-1u, 0, "Bb......|Dd......|........|"},
        {0, -1u, "CcDd....|........|........|"},
        {-1u, -1u, "Dd......|........|........|"},
        {4, 0, kBlack},
        {0, 3, kBlack},
        {-2u, 0, kBlack},
        {0, -2u, kBlack},
        {1u << 31, 1u << 29, kBlack},
    };
    for (const auto& [x, y, page] : cases) {
        SCOPED_TRACE(testing::Message() << x << ' ' << y);
        open(Mode::Mapped, kPanel);
        EXPECT_EQ(show(x, y), 0u);
        EXPECT_EQ(screen(), page + kBlack + kSpare);
        EXPECT_EQ(show(x, y), 0u);
        EXPECT_EQ(screen(), page + page + kSpare);
    }

    open(Mode::Mapped, kPanel);
    EXPECT_EQ(show(-1u, 1, 6, "AaBbCcDdEeFf"), 0u);
    EXPECT_EQ(screen(), "........|BbCcDdEe|........|" + kBlack + kSpare);
}

TEST_F(Mapped, MemorySmallerThanTwoPagesIsRefused)
{
    host::Panel panel = kPanel;
    panel.memoryBytes = 47;
    create(Mode::Mapped, panel);
    EXPECT_EQ(surface->init(), VORN_RET_FAIL);
    EXPECT_THAT(errorLines(),
                ElementsAre("[init]Framebuffer too small, smem_len(47), mFBBufferSize(24)"));
    EXPECT_EQ(show(0, 0), VORN_RET_NULL);
    EXPECT_THAT(screen(), Each(testing::AnyOf('#', '|')));

    // An overlay needs no pages.
    open(Mode::Overlay, panel);
}

TEST_F(Mapped, NothingIsDrawnWithoutAMappingOrAFrame)
{
    create(Mode::Mapped, kPanel);
    EXPECT_EQ(show(0, 0), VORN_RET_NULL);
    EXPECT_EQ(surface->resetLayer(0), VORN_RET_NULL);

    ASSERT_EQ(surface->init(), 0u);
    surface->setOverlayInfo(0, 0, 0, 2, 2, 0, 0, 0);
    EXPECT_EQ(surface->refresh(), VORN_RET_NULL);

    ASSERT_EQ(surface->uninit(), 0u);
    EXPECT_EQ(show(0, 0), VORN_RET_NULL);
    EXPECT_EQ(surface->resetLayer(0), VORN_RET_NULL);
    EXPECT_EQ(screen(), kBlack + kBlack + kSpare);
    EXPECT_EQ(surface->getFBNo(), 0u);
}

TEST_F(Mapped, FailedPanIsOnlyLoggedAndThereIsNoThirdPage)
{
    open(Mode::Mapped, kPanel);
    host::fail(host::Call::Ioctl);
    EXPECT_EQ(surface->refresh(), 0u); // No frame was described, so the page stays black.
    EXPECT_EQ(screen(), kBlack + kBlack + kSpare);
    surface->resetActiveFrameBuffer(2);
    surface->resetActiveFrameBuffer(1);
    EXPECT_THAT(takePans(), ElementsAre(3));
    EXPECT_THAT(errorLines(),
                ElementsAre("[resetActiveFrameBuffer]ioctl(FBIOPUT_VSCREENINFO) failed",
                            "[resetActiveFrameBuffer]Wrong Index"));
}

} // namespace
