// Preview start and stop, and the frames in between.
#include "kit/KitTest.h"

#include <algorithm>
#include <span>

namespace {

using Preview = KitTest;

std::span<const uint8_t> pictureOf(const vornOvlLayer_s& layer)
{
    return {reinterpret_cast<const uint8_t*>(layer.bufVA), kWindowBytes};
}

bool isAll(std::span<const uint8_t> bytes, uint8_t value)
{
    return std::all_of(bytes.begin(), bytes.end(), [&](uint8_t byte) { return byte == value; });
}

TEST_F(Preview, OverlayShowsWhiteFramesFromAlternatingBuffers)
{
    bringUp();
    host::takeDisplayRequests(); // Those that switch the layers off, so that frames' alone follow.
    VORN_PRV_START_PARAM input{};
    input.callback = [](void*) { ADD_FAILURE() << "preview frames stay in the library"; };
    ASSERT_EQ(start(input), VORN_RET_OK);
    ASSERT_TRUE(waitForFrames(3));
    ASSERT_EQ(stop(), VORN_RET_OK);

    const auto layers = takeLayers();
    ASSERT_GE(layers.size(), 3u);
    const auto last = layers.rbegin();
    EXPECT_NE(last[0].bufPA, last[1].bufPA);
    EXPECT_EQ(last[0].bufPA, last[2].bufPA);
    EXPECT_EQ(framesShown(), host::lastFrameNumber());
    EXPECT_EQ(host::callCount(Call::AfterEnque), host::callCount(Call::Enque));
    EXPECT_EQ(host::callCount(Call::AfterPreviewStop), 1u);
    EXPECT_EQ(host::held().buffers, kSurfaceBuffers + 1);

    // The picture stays on the panel, also through the next start.
    ASSERT_EQ(startDryRun(), VORN_RET_OK);
    EXPECT_TRUE(isAll(pictureOf(last[0]), 0xFF));
    EXPECT_TRUE(isAll(pictureOf(last[1]), 0xFF));
    EXPECT_THAT(errorLines(), IsEmpty());
}

TEST_F(Preview, MappedModeDrawsIntoTheFrameBuffer)
{
    host::setProperty(vorn::kOverlayDisableProperty, 1);
    bringUpAndStart();
    ASSERT_TRUE(waitForFrames(2));
    ASSERT_EQ(stop(), VORN_RET_OK);

    const auto memory = host::frameBufferMemory();
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 0xFF), 2 * kWindowBytes);
    EXPECT_THAT(takeLayers(), IsEmpty());
}

TEST_F(Preview, OnlyBitTwoOfTheBypassFlagLeavesTheDisplayAlone)
{
    for (const uint32_t flag : {3, 4, 12}) {
        restartOn();
        bringUp(_VORN_BYPASS_FLAG{flag});
        expectCleanCapture();
        EXPECT_EQ(host::callCount(Call::Ioctl) == 0, flag != 3) << flag;
    }
}

TEST_F(Preview, StopRightAfterStartDoesNotHang)
{
    holdThread("[vornPhalProcLoop]Got semMainHigh", "[vornPhalPreviewStop]Wait g_SemMainHighBack");
    bringUpAndStart();
    EXPECT_EQ(stop(), VORN_RET_OK);
    EXPECT_EQ(framesShown(), 0u);
    EXPECT_EQ(stop(), VORN_RET_OK);
    expectCleanCapture();
}

TEST_F(Preview, DryRunPreparesEverythingButMovesNoFrame)
{
    bringUp();
    ASSERT_EQ(startDryRun(), VORN_RET_OK);
    EXPECT_EQ(start(), VORN_RET_OK) << "redundant, and no way out of the dry run";
    EXPECT_EQ(host::held().buffers, kPreviewBuffers);
    EXPECT_EQ(query(VORN_CMD_GET_CHECKSUM), sensor.checksum);

    const Capture nothing = capture();
    EXPECT_EQ(nothing.result, VORN_RET_OK);
    EXPECT_EQ(nothing.callbacks, 0);
    EXPECT_EQ(state(), VORN_MAIN_PREVIEW);

    EXPECT_EQ(stop(), VORN_RET_OK);
    EXPECT_EQ(host::callCount(Call::CreatePipe), 0u);
    EXPECT_EQ(host::callCount(Call::AfterPreviewStop), 1u);
    expectCleanCapture();
}

TEST_F(Preview, RedundantDryRunStartDoesNotChangeHowARealPreviewEnds)
{
    host::enableDebugLines();
    bringUpAndStart();
    EXPECT_EQ(startDryRun(), VORN_RET_OK);
    EXPECT_TRUE(isWholeFrame(capture(), sensor));
    EXPECT_THAT(debugLines(), Contains(HasSubstr("[handlePreviewCB]Dst VA")));

    ASSERT_EQ(start(), VORN_RET_OK);
    EXPECT_EQ(startDryRun(), VORN_RET_OK);
    EXPECT_EQ(stop(), VORN_RET_OK);
    EXPECT_EQ(host::callCount(Call::PipeStart), 2u);
    EXPECT_EQ(host::callCount(Call::PipeStop), 2u);
}

TEST_F(Preview, FailedStartGivesBackWhatItTookAndARetryReallyStarts)
{
    constexpr const char* kNoDeployment = "create camsys deployment fail";
    const struct {
        Call call;
        unsigned nth;
        uint32_t result;
        const char* error;
    } cases[] = {
        {Call::SensorCommand, 1, VORN_RET_FAIL, "CHECKSUM_VALUE fail(0xffffffff)"},
        {Call::GetPipeMgr, 1, VORN_RET_FAIL, kNoDeployment},
        {Call::GetFactory, 1, VORN_RET_FAIL, kNoDeployment},
        {Call::CreateDeployment, 1, VORN_RET_FAIL, kNoDeployment},
        {Call::CreateDeployment, 2, VORN_RET_FAIL, kNoDeployment},
        {Call::GetPipeline, 2, VORN_RET_FAIL, kNoDeployment},
        {Call::BuildDeployment, 1, VORN_RET_NO_MEMORY, "camsys deployment build error -1"},
        {Call::IonAlloc, 1, VORN_RET_NO_MEMORY, "mPrvIMemInfo[0] Get the memory fail"},
        {Call::IonAlloc, 9, VORN_RET_NO_MEMORY, "mDispIMemInfo[2] Get the memory fail"},
        {Call::IonAlloc, 12, VORN_RET_NO_MEMORY, "mSurfaceIMemInfo[1] Get the memory fail"},
        {Call::GetPipeMgr, 2, VORN_RET_FAIL, "[startPreview]preview start fail(err=0x2)"},
        {Call::CreateDeployment, 3, VORN_RET_FAIL, kNoDeployment},
        {Call::AcquireLicense, 1, VORN_RET_FAIL, "acquire request license error"},
        {Call::Configure, 1, VORN_RET_FAIL, "NpipeMgr->configure fail"},
        {Call::CreatePipe, 1, VORN_RET_FAIL, "create sensor pipe fail, sensorInfo.id: 0"},
        {Call::Enque, 1, VORN_RET_FAIL, "m_sensorPipe->enque fail"},
    };
    for (const auto& [call, nth, result, error] : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(call) << ' ' << error);
        restartOn();
        bringUp();
        const host::Held before = host::held();
        host::fail(call, nth);
        EXPECT_EQ(start(), result);
        EXPECT_THAT(errorLines(), Contains(HasSubstr(error)));
        EXPECT_EQ(host::held(), before);
        EXPECT_EQ(host::callCount(Call::PipeStop), host::callCount(Call::PipeStart));
        expectCleanCapture();
    }

    // A stopped preview leaves the sensor on, and a start that fails leaves it on.
    restartOn();
    bringUp();
    ASSERT_EQ(start(), VORN_RET_OK);
    ASSERT_EQ(stop(), VORN_RET_OK);
    host::fail(Call::GetPipeMgr);
    EXPECT_EQ(start(), VORN_RET_FAIL);
    EXPECT_EQ(host::held().poweredSensors, 1);
    expectCleanCapture();
}

TEST_F(Preview, UnresolvedStreamDoesNotSpoilStandardIonForTheRetry)
{
    host::Phone phone = smallPhone();
    phone.ionMode = host::IonMode::Standard;
    restartOn(phone);
    bringUp();
    host::fail(Call::BuildDeployment);
    EXPECT_EQ(start(), VORN_RET_NO_MEMORY);
    expectCleanCapture();
}

TEST_F(Preview, RunsOnAfterARefusedSensorOption)
{
    bringUp();
    VORN_PRV_START_PARAM input{};
    input.sensorOpt = 7;
    EXPECT_EQ(start(input), VORN_RET_OK);
    EXPECT_EQ(host::callCount(Call::SensorCommand), 2u);
    ASSERT_EQ(stop(), VORN_RET_OK);

    host::fail(Call::SensorCommand, 2);
    EXPECT_EQ(start(input), VORN_RET_FAIL);
    EXPECT_EQ(state(), VORN_MAIN_PREVIEW);
    EXPECT_THAT(errorLines(), Contains("[vornPhalPreviewStart]release m_sensorPipeMgr"));
    EXPECT_TRUE(isWholeFrame(capture(), sensor));
}

TEST_F(Preview, FramesGoOnAfterAPassingFault)
{
    const struct {
        Call call;
        unsigned nth;
        std::vector<std::string> errors;
    } cases[] = {
        {Call::PipeStart, 1, {"[vornPhalPreviewStart]m_sensorPipe->start fail"}},
        {Call::Deque, 2, {"[vornPhalPreviewProc]deque fail"}},
        {Call::Enque, 2, {"[vornPhalPreviewProc]enque fail"}},
        {Call::WaitSof,
         2,
         {"[vornPhalPreviewProc]listen to event fail", "[vornPhalPreviewProc]enque fail"}},
        {Call::Ioctl,
         1,
         {"[refresh]QELFB_SET_VIDEO_LAYERS failed", "[handlePreviewCB]refresh fail err(0x2)"}},
    };
    for (const auto& [call, nth, errors] : cases) {
        SCOPED_TRACE(errors[0]);
        restartOn();
        bringUp();
        host::fail(call, nth);
        ASSERT_EQ(start(), VORN_RET_OK);
        EXPECT_TRUE(isWholeFrame(capture(), sensor));
        EXPECT_EQ(errorLines(), errors);
    }
}

TEST_F(Preview, PipeThatWillNotStopIsGoneBeforeItsBuffers)
{
    bringUpAndStart();
    host::fail(Call::PipeStop);
    EXPECT_EQ(stop(), VORN_RET_FAIL);
    EXPECT_THAT(errorLines(), Contains("[stopPreview]stopPreview Fail(err=0x2)"));
    EXPECT_EQ(host::held().pipes, 0);
    expectCleanCapture();
}

TEST_F(Preview, DumpPropertyChoosesTheFiles)
{
    const std::string raw = "vornPrv1_0.raw", display = "vornPrv2_240x320_1.yuy2";
    const std::pair<int, std::vector<std::string>> cases[] = {
        {1, {raw}}, {2, {display}}, {3, {raw, display}}, {0, {}}, {4, {}}, {5, {}}, {7, {}}};
    for (const auto& [value, files] : cases) {
        SCOPED_TRACE(value);
        restartOn();
        host::setProperty(vorn::kDumpProperty, value);
        bringUp();
        host::fail(Call::Enque, 2, host::kAlways); // So that there is exactly one frame.
        ASSERT_EQ(start(), VORN_RET_OK);
        ASSERT_TRUE(host::waitForFramesDealtWith(1));
        ASSERT_EQ(stop(), VORN_RET_OK);
        ASSERT_EQ(vendorFiles(), files);

        if (value == 3) {
            // The buffer is the 24 leading bytes and the frame, rounded up to 32.
            std::vector<uint8_t> frame = host::renderFrame(sensor, 1);
            frame.resize(frame.size() + 8);
            EXPECT_EQ(readVendorFile(raw), frame);
            EXPECT_EQ(readVendorFile(display), std::vector<uint8_t>(kWindowBytes, 0xFF));
        }
    }
}

TEST_F(Preview, FailingDumpsAreOnlyLogged)
{
    host::setProperty(vorn::kDumpProperty, 3);
    bringUp();
    host::fail(Call::FileOpen, 1, 2);
    host::fail(Call::FileWrite, 1, 2);
    host::fail(Call::FileSync, 2);
    ASSERT_EQ(start(), VORN_RET_OK);
    EXPECT_TRUE(isWholeFrame(capture(), sensor));
    EXPECT_THAT(errorLines(),
                ElementsAre("[vornPhalPreviewProc]Can't open file to save image",
                            "[handlePreviewCB]Can't open file to save image",
                            "[vornPhalPreviewProc][Error] vornPhalPreviewProc: fwrite failed\n",
                            "[handlePreviewCB][Error] handlePreviewCB: fwrite failed\n",
                            "[handlePreviewCB]fync fail"));
}

TEST_F(Preview, RawDumpThatCannotBeSyncedEndsTheFramesButNotTheStop)
{
    host::setProperty(vorn::kDumpProperty, 1);
    std::promise<void> loopEnded;
    atLine("[vornPhalPreviewProc]+",
           [&] { atLine("[vornPhalProcLoop]Wait semMainHigh", [&] { loopEnded.set_value(); }); });
    bringUp();
    host::fail(Call::FileSync);
    ASSERT_EQ(start(), VORN_RET_OK);
    loopEnded.get_future().wait();

    EXPECT_EQ(stop(), VORN_RET_OK);
    EXPECT_EQ(framesShown(), 0u);
    EXPECT_THAT(errorLines(), ElementsAre("[vornPhalPreviewProc]fync fail"));
    expectCleanCapture();
}

} // namespace
