// The frame handlers, the quick view and the save operations, as a caller with the controller or
// another driver would use them.
#include "kit/KitTest.h"

#include "base/Address.h"

#include <numeric>

using Bytes = std::vector<uint8_t>;
using Handler = uint32_t (VornBase::*)(void*);

namespace {

Bytes countingBytes(size_t size)
{
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
}

/// A kit whose last capture was of type 8, now in a dry run: it has its buffers, and no frames
/// get in the way.
class Handlers : public KitTest {
protected:
    void prepare()
    {
        bringUp();
        ASSERT_EQ(start(), VORN_RET_OK);
        ASSERT_EQ(capture().result, VORN_RET_OK);
        ASSERT_EQ(startDryRun(), VORN_RET_OK);
    }

    uint32_t handle(Handler handler, const Bytes& image)
    {
        vornMainCBParam_s param{0, vorn::toAddress(image.data()), 0,
                                static_cast<uint32_t>(image.size()), 0};
        return (controller()->*handler)(&param);
    }

    const Bytes small = countingBytes(100);
};

TEST_F(Handlers, CallbackIsRoutedByItsType)
{
    host::enableDebugLines();
    prepare();
    Bytes image(kWindowBytes);
    const std::pair<uint32_t, const char*> routes[] = {
        {VORN_CB_PREVIEW, "[handlePreviewCB]sfv"},  {VORN_CB_RAW, "[handleRAWCB]+ RAW src"},
        {VORN_CB_JPEG, "[handleJPEGCB]+ JPEG src"}, {VORN_CB_QV, "[handleQVCB]+ QV src"},
        {VORN_CB_CAPTURE, "[handleCapCB]CAP src"},
    };
    NSVornPhal::vornPhalCBInfo_s info{&vornMain(), 0, image.data(), nullptr, 64, 0};
    for (const auto& [type, line] : routes) {
        host::clearLog();
        info.type = type;
        VornMain::cameraCallback(&info);
        // The driver's thread may still be settling down to wait after the dry run's stop.
        std::vector<std::string> lines = debugLines();
        std::erase_if(
            lines, [](const std::string& text) { return text.starts_with("[vornPhalProcLoop]"); });
        EXPECT_THAT(lines.at(0), testing::StartsWith(line));
    }

    info.type = 5;
    VornMain::cameraCallback(&info);
    info.cookie = nullptr;
    VornMain::cameraCallback(&info);
    VornMain::cameraCallback(nullptr);
    EXPECT_THAT(errorLines(),
                ElementsAre("[dispatchCallback]CB(5),err(0x3)", "[cameraCallback]NULL VornMain",
                            "[cameraCallback]NULL pCBInfo"));
}

TEST_F(Handlers, EveryHandlerRefusesANullRecordAndCopesWithoutBuffers)
{
    const std::pair<Handler, uint32_t> handlers[] = {
        {&VornBase::handlePreviewCB, VORN_RET_NO_MEMORY}, {&VornBase::handleRAWCB, VORN_RET_NULL},
        {&VornBase::handleJPEGCB, VORN_RET_NULL},         {&VornBase::handleQVCB, VORN_RET_NULL},
        {&VornBase::handleCapCB, VORN_RET_NO_MEMORY},
    };
    prepare();
    vornMainCBParam_s noImage{0, 0, 0, 64, 0};
    for (const auto& [handler, withoutBuffer] : handlers) {
        EXPECT_EQ((controller()->*handler)(nullptr), VORN_RET_NULL);
        EXPECT_EQ((controller()->*handler)(&noImage), VORN_RET_NULL);
    }
    ASSERT_EQ(HUX_DeInit(), 1);
    for (const auto& [handler, withoutBuffer] : handlers)
        EXPECT_EQ(handle(handler, small), withoutBuffer);
    EXPECT_EQ(readVendorFile("vornCap.jpg"), small);
}

TEST_F(Handlers, ImageThatDoesNotFitIsCutAndReported)
{
    prepare();
    const Bytes large = countingBytes(100'000);
    // Whole lines, so that the buffer's size and the image's cannot change places unseen.
    const std::pair<Handler, const char*> handlers[] = {
        {&VornBase::handleRAWCB, "[handleRAWCB]mRawIMemInfo is too small(128), need(100000)"},
        {&VornBase::handleJPEGCB, "[handleJPEGCB]mJpgIMemInfo is too small(128), need(100000)"},
        {&VornBase::handleQVCB, "[handleQVCB]mQvIMemInfo is too small(128), need(100000)"},
        {&VornBase::handleCapCB, "[handleCapCB]mCapIMemInfo is too small(4608), need(100000)"},
    };
    for (const auto& [handler, error] : handlers) {
        host::clearLog();
        EXPECT_EQ(handle(handler, small), VORN_RET_OK);
        EXPECT_EQ(handle(handler, large), VORN_RET_NO_MEMORY);
        EXPECT_THAT(errorLines(), ElementsAre(error));
    }
    EXPECT_EQ(readVendorFile("vornCap.jpg"), large);
    EXPECT_EQ(controller()->saveRAWImg(1), VORN_RET_OK);
    EXPECT_EQ(readVendorFile("vornCapPureRaw10.raw"), countingBytes(128));
}

TEST_F(Handlers, JpegBufferKeepsItsHeaderRoomUntilItIsReleasedWhole)
{
    bringUp();
    EXPECT_EQ(handle(&VornBase::handleJPEGCB, small), VORN_RET_OK);
    EXPECT_EQ(handle(&VornBase::handleJPEGCB, Bytes(128 + 0x10000)), VORN_RET_OK);
    EXPECT_EQ(handle(&VornBase::handleJPEGCB, Bytes(129 + 0x10000)), VORN_RET_NO_MEMORY);
    EXPECT_EQ(handle(&VornBase::handleJPEGCB, small), VORN_RET_OK);
    expectCleanCapture();
    EXPECT_EQ(host::held().buffers, kSurfaceBuffers);
}

TEST_F(Handlers, ExifHeaderIsNotBuiltAndOnlyAnOversizedThumbnailIsMentioned)
{
    host::enableDebugLines();
    ASSERT_EQ(HUX_Open(), 1);
    for (const uint32_t thumbnail : {64512, 64513}) {
        host::clearLog();
        uint32_t size = 7;
        EXPECT_EQ(vornMain().makeExifHeader(8, nullptr, thumbnail, nullptr, size, 0, 0), 1u);
        EXPECT_EQ(size, 7u);
        EXPECT_EQ(debugLines().size(), thumbnail == 64512 ? 1u : 2u);
    }
}

TEST_F(Handlers, RawImageIsSavedUnderTheLastCaptureType)
{
    const struct {
        uint32_t sensorType, format;
        const char* name;
    } cases[] = {
        {NSCam::SENSOR_TYPE_RAW, 4, "vornCapPureRaw8.raw"},
        {NSCam::SENSOR_TYPE_RAW, 16, "vornCapProcRaw8.raw"},
        {NSCam::SENSOR_TYPE_RAW, 32, "vornCapProcRaw10.raw"},
        {NSCam::SENSOR_TYPE_RAW, 64, nullptr},
        {NSCam::SENSOR_TYPE_YUV, 64, "YUVImg_YUY2.yuv"},
    };
    Bytes padded = small;
    padded.resize(128);
    for (const auto& [sensorType, format, name] : cases) {
        SCOPED_TRACE(format);
        restartWith({.type = sensorType, .colorOrder = 4, .width = 72, .height = 48});
        bringUpAndStart();
        ASSERT_EQ(capture({format}).result, VORN_RET_OK);
        EXPECT_EQ(controller()->saveRAWImg(1), VORN_RET_NULL) << "no image yet";

        ASSERT_EQ(handle(&VornBase::handleRAWCB, small), VORN_RET_OK);
        EXPECT_EQ(controller()->saveRAWImg(-1), name ? VORN_RET_OK : VORN_RET_NULL);
        if (name)
            EXPECT_EQ(readVendorFile(name), padded);
        else
            EXPECT_THAT(errorLines(), Contains("[saveRAWImg]mCapType error(64)"));
    }
}

TEST_F(Handlers, FileThatIsNotWhollyStoredIsAFailure)
{
    prepare();
    ASSERT_EQ(handle(&VornBase::handleRAWCB, small), VORN_RET_OK);
    EXPECT_EQ(controller()->saveJPEGImg(0, 1), VORN_RET_NULL);

    const std::pair<std::string, std::function<uint32_t()>> writers[] = {
        {"saveJPEGImg",
         [&] { return controller()->saveJPEGImg(vorn::toAddress(small.data()), 100); }},
        {"saveRAWImg", [&] { return controller()->saveRAWImg(1); }},
        {"handleCapCB", [&] { return handle(&VornBase::handleCapCB, small); }},
    };
    const std::pair<Call, const char*> faults[] = {
        {Call::FileOpen, "Can't open file"}, {Call::FileWrite, "fwrite failed"},
        {Call::FileFlush, "fflush failed"},  {Call::FileSync, "fync fail"},
        {Call::FileClose, "fclose failed"},
    };
    for (const auto& [writer, write] : writers) {
        for (const auto& [call, error] : faults) {
            SCOPED_TRACE(writer + ": " + error);
            host::clearLog();
            host::fail(call);
            EXPECT_EQ(write(), call == Call::FileOpen ? VORN_RET_NULL : VORN_RET_FAIL);
            EXPECT_THAT(errorLines(),
                        ElementsAre(testing::AllOf(HasSubstr(writer), HasSubstr(error))));
        }
        EXPECT_EQ(write(), VORN_RET_OK);
    }
}

TEST_F(Handlers, QuickViewSwitchesBuffersOnlyWhenShownAndLeavesNothingBehind)
{
    prepare();
    EXPECT_EQ(controller()->quickViewImg(0), VORN_RET_NULL);
    const Bytes image = countingBytes(64);
    ASSERT_EQ(handle(&VornBase::handleQVCB, image), VORN_RET_OK);
    const host::Held before = host::held();
    host::takeDisplayRequests();
    host::setProperty(vorn::kDumpProperty, 5);

    EXPECT_EQ(controller()->quickViewImg(0), VORN_RET_OK);
    host::fail(Call::Ioctl, 2);
    EXPECT_EQ(controller()->quickViewImg(0), VORN_RET_FAIL);
    host::fail(Call::IonAlloc);
    EXPECT_EQ(controller()->quickViewImg(0), VORN_RET_NO_MEMORY);
    EXPECT_EQ(controller()->quickViewImg(0), VORN_RET_OK);

    const auto layers = takeLayers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_NE(layers[0].bufVA, layers[1].bufVA);
    EXPECT_EQ(layers[1].bufVA, layers[2].bufVA);
    EXPECT_EQ(host::held(), before);
    EXPECT_EQ(readVendorFile("vornQV1.yuv"), image);
    EXPECT_EQ(readVendorFile("vornQV2.rgb").size(), image.size());
}

TEST_F(Handlers, QuickViewStaysWithinTheSurfaceBufferEvenDuringAPreview)
{
    bringUp();
    ASSERT_EQ(handle(&VornBase::handleQVCB, Bytes(4 * kWindowBytes)), VORN_RET_OK);
    EXPECT_EQ(controller()->quickViewImg(0), VORN_RET_NO_MEMORY) << "no surface buffer yet";

    ASSERT_EQ(start(), VORN_RET_OK);
    ASSERT_TRUE(waitForFrames(1));
    host::clearLog();
    EXPECT_EQ(controller()->quickViewImg(0), VORN_RET_NO_MEMORY);
    EXPECT_THAT(errorLines(),
                ElementsAre("[quickViewImg]mSurfaceIMemInfo is too small(153600), need(614400)"));
    EXPECT_TRUE(isWholeFrame(capture(), sensor));
}

} // namespace
