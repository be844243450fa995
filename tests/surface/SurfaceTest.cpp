// What holds whichever way a surface draws: the interface, the life cycle and the lock.
#include "base/Address.h"
#include "support/VirtualSlot.h"
#include "surface/SurfaceFixture.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>

using host::Call;
using host::Held;
using NSVORN::VornSurfaceView;
using testing::AnyOf;
using testing::ElementsAre;

namespace {

class Surface : public SurfaceFixture {
protected:
    /// Width, height, orientation and the number of layers.
    std::array<unsigned, 4> describe()
    {
        std::array<unsigned, 4> facts{9, 9, 9, 9};
        EXPECT_EQ(surface->getSurfaceInfo(facts[0], facts[1], facts[2]), 0u);
        EXPECT_EQ(surface->getNumLayer(facts[3]), 0u);
        return facts;
    }
};

TEST_F(Surface, VirtualFunctionsKeepTheirSlots)
{
    using S = VornSurfaceView;
    const size_t slots[] = {
        slotOf(&S::destroyInstance), slotOf(&S::init),
        slotOf(&S::uninit),          slotOf(&S::setOverlayBuf),
        slotOf(&S::getSurfaceInfo),  slotOf(&S::setOverlayInfo),
        slotOf(&S::resetLayer),      slotOf(&S::resetActiveFrameBuffer),
        slotOf(&S::refresh),         slotOf(&S::getNumLayer),
        slotOf(&S::getFBNo),
    };
    EXPECT_THAT(slots, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
}

TEST_F(Surface, AnyTypeButZeroNeverTouchesTheDisplay)
{
    for (const int type : {1, 4, -1}) {
        surface.reset(VornSurfaceView::createInstance(type));
        EXPECT_EQ(surface->init(), 0u);
        EXPECT_EQ(surface->setOverlayBuf(0, nullptr, 0, 0, 0, 0, 0, 0), 0u);
        EXPECT_EQ(surface->setOverlayInfo(9, 0, 0, 8, 8, 0, 0, 0), 0u);
        EXPECT_EQ(surface->refresh(), 0u);
        EXPECT_EQ(surface->resetLayer(9), 0u);
        surface->resetActiveFrameBuffer(9);
        EXPECT_EQ(surface->getFBNo(), 0u);
        EXPECT_THAT(describe(), ElementsAre(480, 640, 0, 4));
        EXPECT_EQ(surface->uninit(), 0u);
    }
    EXPECT_EQ(host::callCount(Call::Open), 0u);
}

TEST_F(Surface, PanelIsKnownFromInitOn)
{
    create(Mode::Overlay);
    EXPECT_THAT(describe(), ElementsAre(0, 0, 0, 5));
    EXPECT_EQ(surface->uninit(), 0u);
    EXPECT_EQ(host::callCount(Call::Ioctl), 0u);
    ASSERT_EQ(surface->init(), 0u);
    EXPECT_THAT(describe(), ElementsAre(360, 480, 0, 5));
}

TEST_F(Surface, UninitClosesAfterAFailedInit)
{
    const struct {
        Mode mode;
        Call call;
        unsigned nth;
        uint32_t result;
        const char* error;
    } cases[] = {
        {Mode::Overlay, Call::Open, 1, 1,
         "[init]Can not get frame buffer deivce /dev/graphics/fb0 "},
        {Mode::Overlay, Call::Ioctl, 1, 2, "[init]Reading fixed information fail"},
        {Mode::Overlay, Call::Ioctl, 2, 2, "[init]Reading varaiable infromation fail"},
        {Mode::Overlay, Call::Ioctl, 4, 2, "[init]QELFB_SET_VIDEO_LAYERS failed"},
        {Mode::Mapped, Call::Mmap, 1, 4, "[init]Failed to map framebuffer device to memory"},
        {Mode::Mapped, Call::Ioctl, 3, 0,
         "[resetActiveFrameBuffer]ioctl(FBIOPUT_VSCREENINFO) failed"},
    };
    for (const auto& [mode, call, nth, result, error] : cases) {
        SCOPED_TRACE(error);
        create(mode);
        host::fail(call, nth);
        EXPECT_EQ(surface->init(), result);
        EXPECT_EQ(host::callCount(call), nth);
        EXPECT_EQ(surface->uninit(), 0u);
        EXPECT_THAT(errorLines(), ElementsAre(error));
        EXPECT_EQ(host::held(), Held{});
        EXPECT_EQ(surface->init(), 0u);
    }
}

TEST_F(Surface, DescriptorZeroIsRefusedAndClosed)
{
    create(Mode::Overlay);
    host::frameBufferMemory(); // Or the display's own memory would take the free number.
    const int standardInput = dup(STDIN_FILENO);
    close(STDIN_FILENO);
    EXPECT_EQ(surface->init(), VORN_RET_NO_DEVICE);
    EXPECT_EQ(host::held(), Held{});
    dup2(standardInput, STDIN_FILENO);
    close(standardInput);
}

TEST_F(Surface, UninitGivesBackAllItCanWhenAStepFails)
{
    const struct {
        Call call;
        unsigned nth;
        const char* error;
        Held left;
    } cases[] = {
        {Call::Ioctl, 1, "[uninit]QELFB_SET_VIDEO_LAYERS failed", {}},
        {Call::Ioctl, 2, "[uninit]ioctl(QELFB_TRIG_OVERLAY_OUT) failed", {}},
        {Call::Munmap, 1, "[uninit]Failed to unmap framebuffer device", {.mappings = 1}},
    };
    for (const auto& [call, nth, error, left] : cases) {
        SCOPED_TRACE(error);
        open(Mode::Mapped);
        host::fail(call, nth);
        EXPECT_EQ(surface->uninit(), VORN_RET_FAIL);
        EXPECT_EQ(host::held(), left);
        EXPECT_EQ(surface->uninit(), VORN_RET_OK);
        EXPECT_THAT(errorLines(), ElementsAre(error));
        expectLeftOver(left);
    }
}

TEST_F(Surface, SecondInitAndDestructionLeakNothing)
{
    open(Mode::Mapped);
    EXPECT_EQ(surface->init(), 0u);
    EXPECT_EQ(host::held(), (Held{.descriptors = 1, .mappings = 1}));
    surface->destroyInstance();
    surface.reset();
    EXPECT_EQ(host::held(), Held{});
}

TEST_F(Surface, SurvivesAnotherSurfaceChangingTheMode)
{
    open(Mode::Mapped);
    newSurface(Mode::Overlay);
    EXPECT_EQ(surface->uninit(), 0u);
    EXPECT_EQ(host::held(), Held{});

    open(Mode::Overlay);
    newSurface(Mode::Mapped);
    EXPECT_EQ(surface->refresh(), VORN_RET_NULL);
}

TEST_F(Surface, DebugSwitchAddsTheLinesOfEachFrame)
{
    open(Mode::Overlay);
    host::enableDebugLines();
    surface->setOverlayInfo(0, 1, 2, 3, 4, 0xAB, 0xCD, 90);
    surface->refresh();
    EXPECT_THAT(debugLines(), ElementsAre("[setOverlayInfo]+", "[setOverlayInfo]-"));

    host::setProperty("vendor.camera.vorn.debug", 1);
    host::clearLog();
    newSurface(Mode::Overlay);
    surface->refresh();
    EXPECT_THAT(debugLines(),
                ElementsAre("[createInstance]createInstance", "[surfaceView]+",
                            "[surfaceView]total layer cnt(5)", "[refresh]+", "[refresh]use overlay",
                            "[refresh]src VA(0xcd), PA(0xab)", "[refresh]-"));
}

// Without the lock this writes through a mapping that is gone, now and then; the thread sanitizer
// sees it every time.
TEST_F(Surface, ResetAndConstructionMayComeAtAnyTime)
{
    const std::array<uint16_t, 4> frame{};
    for (const Mode mode : {Mode::Overlay, Mode::Mapped}) {
        create(mode, {.width = 8, .height = 8, .virtualWidth = 8});
        std::atomic<bool> done{false};
        std::atomic<unsigned> resets{0};
        std::thread other{[&] {
            while (!done.load(std::memory_order_relaxed)) {
                delete VornSurfaceView::createInstance(0);
                EXPECT_THAT(
                    surface->resetLayer(0),
                    AnyOf(VORN_RET_OK, mode == Mode::Mapped ? VORN_RET_NULL : VORN_RET_FAIL));
                resets.fetch_add(1, std::memory_order_relaxed);
            }
        }};

        for (int round = 0; round < 300 || resets.load(std::memory_order_relaxed) < 300; ++round) {
            EXPECT_EQ(surface->init(), 0u);
            EXPECT_EQ(surface->setOverlayInfo(0, 0, 0, 2, 2, 0, vorn::toAddress(&frame), 0), 0u);
            EXPECT_EQ(surface->refresh(), 0u);
            EXPECT_EQ(surface->uninit(), 0u);
        }
        done = true;
        other.join();
    }
}

} // namespace
