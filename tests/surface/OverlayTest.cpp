#include "surface/SurfaceFixture.h"

#include <array>
#include <cstring>

using host::Call;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

/// A layer record as the device reads it, so that a mistake in its declaration shows too.
using Words = std::array<uint32_t, 32>;
using Request = std::pair<unsigned long, Words>;

constexpr unsigned long kSetLayer = 0x40804F00;
constexpr unsigned long kResetLayer = 0x40804F02;
constexpr Request kTrigger{0x4F01, {}};

std::vector<Request> takeRequests()
{
    std::vector<Request> requests;
    for (const host::DisplayRequest& request : host::takeDisplayRequests()) {
        requests.push_back({request.number, {}});
        std::memcpy(requests.back().second.data(), &request.layer, sizeof request.layer);
    }
    return requests;
}

/// The record of the frame that describeFrame() describes.
Words frameRecord(uint32_t layer, uint32_t enable, uint32_t w = 640, uint32_t h = 480)
{
    return {layer, enable, 0x44, 0x33, 0x22, 0x11, 0, 0x602, 0, 0, w, 0, 0, w, h, 10, 20, w, h};
}

class Overlay : public SurfaceFixture {
protected:
    Overlay() { open(Mode::Overlay); }

    uint32_t describeFrame(unsigned layerNo = 0, unsigned orientation = 0)
    {
        return surface->setOverlayInfo(layerNo, 10, 20, 640, 480, 0x11'0000'0022, 0x33'0000'0044,
                                       orientation);
    }
};

TEST_F(Overlay, UninitHidesThePreviewAndInitStartsFromBlankLayers)
{
    describeFrame();
    EXPECT_EQ(surface->uninit(), 0u);
    EXPECT_THAT(takeRequests(), ElementsAre(Request{kSetLayer, frameRecord(3, 0)}, kTrigger));

    EXPECT_EQ(surface->init(), 0u);
    EXPECT_THAT(takeRequests(),
                ElementsAre(Request{FBIOGET_FSCREENINFO, {}}, Request{FBIOGET_VSCREENINFO, {}},
                            Request{kSetLayer, {0}}, Request{kSetLayer, {1}},
                            Request{kSetLayer, {3}}));
    EXPECT_EQ(host::held().mappings, 0);
}

TEST_F(Overlay, RefreshSendsTheFrameTurnedByItsOrientation)
{
    std::vector<unsigned> counter;
    for (const unsigned orientation : {0, 90, 180, 270}) {
        SCOPED_TRACE(orientation);
        EXPECT_EQ(describeFrame(0, orientation), 0u);
        EXPECT_THAT(takeRequests(), IsEmpty());
        EXPECT_EQ(surface->refresh(), 0u);
        const Words record = orientation % 180 ? frameRecord(3, 1, 480, 640) : frameRecord(3, 1);
        EXPECT_THAT(takeRequests(), ElementsAre(Request{kSetLayer, record}, kTrigger));
        counter.push_back(surface->getFBNo());
    }
    EXPECT_THAT(counter, ElementsAre(1, 2, 0, 1));
}

TEST_F(Overlay, OnlyLayerZeroIsShownAndThereAreFive)
{
    EXPECT_EQ(describeFrame(4), VORN_RET_OK);
    EXPECT_EQ(describeFrame(5), VORN_RET_INVALID);
    EXPECT_EQ(surface->resetLayer(5), VORN_RET_INVALID);
    surface->resetActiveFrameBuffer(1);
    EXPECT_EQ(surface->refresh(), 0u);
    EXPECT_THAT(takeRequests(), ElementsAre(Request{kSetLayer, {3}}, kTrigger));
    EXPECT_THAT(errorLines(),
                ElementsAre("[setOverlayInfo]error layerNo(5)", "[resetLayer]error layerNo(5)",
                            "[resetActiveFrameBuffer]Wrong Index"));
}

TEST_F(Overlay, ResetsUseTheSecondLayerRequest)
{
    describeFrame();
    surface->resetActiveFrameBuffer(0);
    EXPECT_EQ(surface->resetLayer(4), 0u);
    EXPECT_EQ(surface->uninit(), 0u);
    EXPECT_THAT(takeRequests(), ElementsAre(Request{kResetLayer, frameRecord(3, 1)}, kTrigger,
                                            Request{kResetLayer, frameRecord(1, 0)}, kTrigger,
                                            Request{kSetLayer, frameRecord(3, 0)}, kTrigger));
}

TEST_F(Overlay, RefusedRequestsAreReported)
{
    for (const unsigned nth : {1, 2}) {
        host::fail(Call::Ioctl, nth);
        EXPECT_EQ(surface->refresh(), VORN_RET_FAIL);
        host::fail(Call::Ioctl, nth);
        EXPECT_EQ(surface->resetLayer(0), VORN_RET_FAIL);
        EXPECT_THAT(takeRequests(), testing::Not(testing::Contains(kTrigger)));
    }
    EXPECT_EQ(surface->getFBNo(), 0u);

    host::fail(Call::Ioctl, 1, 2);
    surface->resetActiveFrameBuffer(0);
    EXPECT_THAT(errorLines(),
                ElementsAre("[refresh]QELFB_SET_VIDEO_LAYERS failed",
                            "[resetLayer]QELFB_SET_VIDEO_LAYERS failed",
                            "[refresh]QELFB_TRIG_OVERLAY_OUT) failed",
                            "[resetLayer]QELFB_TRIG_OVERLAY_OUT failed",
                            "[resetActiveFrameBuffer]ioctl(QELFB_SET_VIDEO_LAYERS) failed",
                            "[resetActiveFrameBuffer]ioctl(QELFB_TRIG_OVERLAY_OUT) failed"));
}

} // namespace
