// The capture: its record, its image, its failures and its races.
#include "kit/KitTest.h"

#include <algorithm>
#include <chrono>

using testing::_;
using testing::FieldsAre;
using testing::Ne;

namespace {

using Capturing = KitTest;
using Clock = std::chrono::steady_clock;

/// A capture gives up after this long without a frame.
constexpr Clock::duration kSilenceLimit = std::chrono::seconds{3};

constexpr host::Sensor kYuvSensor{
    .type = NSCam::SENSOR_TYPE_YUV, .colorOrder = 6, .width = 72, .height = 48};

TEST_F(Capturing, DefaultPhoneGivesOneWholeFullSizeFrame)
{
    restartOn(host::Phone{});
    bringUpAndStart();
    const Capture shot = capture();

    EXPECT_EQ(shot.result, VORN_RET_OK);
    EXPECT_TRUE(isWholeFrame(shot, sensor));
    EXPECT_THAT(shot.record.raw,
                FieldsAre(8u, 0u, Ne(0u), 1u, 4000u, 3000u, 5008u * 3000, 1u, 0u, 5000u, 5008u));
    EXPECT_EQ(state(), VORN_MAIN_IDLE);
    EXPECT_EQ(host::held().buffers, kSurfaceBuffers);
    EXPECT_THAT(errorLines(), IsEmpty());
}

TEST_F(Capturing, RawRecordDescribesTheImageInBothIonModes)
{
    const struct {
        uint32_t depth, pipeStride, format, mode;
        uint32_t width, height, size, lineBytes, stride;
    } cases[] = {
        {0, 0, VORN_CAP_PURE_RAW8, 1, 72, 47, 3776, 72, 80},
        {1, 0, VORN_CAP_PROC_RAW8, 0, 36, 23, 4512, 45, 96},
        {2, 0, VORN_CAP_PROC_RAW10, 12, 72, 47, 5280, 108, 112},
        {3, 0, VORN_CAP_PURE_RAW10, 1, 72, 47, 6016, 0, 128},
        // A pipe with longer lines than the kit expects, and one with shorter ones.
        {1, 256, VORN_CAP_PURE_RAW10, 1, 72, 47, 256 * 47, 90, 256},
        {1, 90, VORN_CAP_PURE_RAW10, 1, 72, 47, 4512, 90, 90},
    };
    for (const host::IonMode ionMode : {host::IonMode::Legacy, host::IonMode::Standard}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", stride " << c.stride);
            host::Phone phone = smallPhone();
            phone.ionMode = ionMode;
            phone.sensors = {{.colorOrder = 2,
                              .bitDepthIndex = c.depth,
                              .width = 72,
                              .height = 47,
                              .stride = c.pipeStride}};
            restartOn(phone);
            bringUpAndStart();
            const Capture shot = capture({c.format, c.mode});
            EXPECT_TRUE(isWholeFrame(shot, sensor));
            EXPECT_THAT(shot.record.raw, FieldsAre(c.format, 0u, _, c.depth, c.width, c.height,
                                                   c.size, 1u, 2u, c.lineBytes, c.stride));
        }
    }
}

TEST_F(Capturing, YuvSensorAnswersWithAYuvRecord)
{
    for (const uint32_t order : {4, 5, 6, 7}) {
        host::Sensor yuv = kYuvSensor;
        yuv.colorOrder = order;
        restartWith(yuv);
        bringUpAndStart();
        const Capture shot = capture();
        EXPECT_TRUE(isWholeFrame(shot, sensor));
        EXPECT_THAT(shot.record.yuv,
                    FieldsAre(0x80u, 0u, _, 72u, 48u, 72u * 48 * 2, order - 3, testing::Each(0u)));
    }
}

TEST_F(Capturing, YuvSizeNeverExceedsTheBuffer)
{
    host::Sensor yuv = kYuvSensor;
    yuv.otherScenariosPercent = 200;
    restartWith(yuv);
    bringUpAndStart();
    const Capture shot = capture({.mode = 2});
    EXPECT_EQ(shot.record.yuv.imgWidth, 144u);
    EXPECT_EQ(shot.record.yuv.imgSize, 72u * 48 * 2);
}

TEST_F(Capturing, TypeSixtyFourGivesABareRecordAndNoDump)
{
    host::setProperty(vorn::kDumpProperty, 4);
    bringUpAndStart();
    const Capture shot = capture({VORN_CAP_FORMAT_64});
    EXPECT_EQ(shot.callbacks, 1);
    EXPECT_THAT(shot.record.raw, FieldsAre(64u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u));
    EXPECT_THAT(vendorFiles(), IsEmpty());
}

TEST_F(Capturing, DumpIsWrittenBeforeTheCallback)
{
    for (const auto& [mainSensor, name] :
         {std::pair{sensor, "vornCapPureRaw.raw"}, {kYuvSensor, "vornCapPureRaw.yuv"}}) {
        restartWith(mainSensor);
        host::setProperty(vorn::kDumpProperty, 4);
        bringUpAndStart();
        std::vector<std::string> filesInCallback;
        const Capture shot = capture({.inCallback = [&] { filesInCallback = vendorFiles(); }});
        ASSERT_THAT(filesInCallback, ElementsAre(name));
        EXPECT_EQ(readVendorFile(name), shot.image);
    }
}

TEST_F(Capturing, NullCallbackIsSkipped)
{
    bringUpAndStart();
    EXPECT_EQ(controller()->GetPureRaw(1, VORN_CAP_PURE_RAW10, nullptr, 0, 0, 0, 0), VORN_RET_OK);
    EXPECT_EQ(host::held().buffers, kSurfaceBuffers);
    expectCleanCapture();
}

TEST_F(Capturing, CaptureRightAfterStartWaitsForTheSensorToSettle)
{
    // A paced sensor is still on its first frames when the capture has been asked for, and the
    // number in the image tells which frame was taken.
    host::Phone phone = smallPhone();
    phone.paced = true;
    restartOn(phone);
    holdThread("[vornPhalProcLoop]Got semMainHigh", "[GetPureRaw]wait readyForCap");
    host::enableDebugLines();
    bringUpAndStart();
    const Capture shot = capture();
    ASSERT_TRUE(isWholeFrame(shot, sensor));
    EXPECT_GE(framesShown(), 4u);
    EXPECT_GE(shot.image[0], 4u);

    // Later frames can make up for an early answer in the image, so the loop's own count shows
    // how many frames it let pass before it took the request.
    const std::vector<std::string> lines = debugLines();
    const auto request =
        std::find(lines.begin(), lines.end(), "[vornPhalPreviewProc]in precapture state");
    ASSERT_NE(request, lines.end());
    EXPECT_EQ(std::count_if(lines.begin(), request,
                            [](const std::string& line) {
                                return line.starts_with("[vornPhalPreviewProc]frameCount: ");
                            }),
              3);
}

TEST_F(Capturing, ImageIsTakenOnlyOnceThePipeHasStopped)
{
    // However many frames come between the decision to stop and the stop, the last is the image.
    atLine("[vornPhalPreviewStop]+", [] { EXPECT_TRUE(waitForFrames(3)); });
    bringUpAndStart();
    const Capture shot = capture();
    ASSERT_TRUE(isWholeFrame(shot, sensor));
    EXPECT_EQ(shot.image[0], host::lastFrameNumber() % 256);
}

TEST_F(Capturing, WithoutAPreviewItIsRefusedAndChangesNothing)
{
    bringUp();
    const Capture shot = capture();
    EXPECT_EQ(shot.result, VORN_RET_INVALID);
    EXPECT_EQ(shot.callbacks, 0);
    EXPECT_EQ(query(VORN_CMD_GET_AF_INFO), 0u);
    expectCleanCapture();
    EXPECT_EQ(capture().result, VORN_RET_INVALID) << "a capture ends its preview";
}

TEST_F(Capturing, SilentSensorFailsTheCaptureEvenAfterOneThatFailedWhenReady)
{
    bringUpAndStart();
    host::fail(Call::PipeStop);
    ASSERT_EQ(capture().result, VORN_RET_FAIL);

    host::stallFrames(true);
    ASSERT_EQ(start(), VORN_RET_OK);
    const Clock::time_point asked = Clock::now();
    const Capture shot = capture();
    // No frame comes after the command, so the answer is due at the limit. The margin is for a
    // loaded machine, the sanitizers and emulation, and is far less than the limit itself.
    const Clock::duration waited = Clock::now() - asked;
    EXPECT_GE(waited, kSilenceLimit);
    EXPECT_LT(waited, kSilenceLimit * 3 / 2);
    EXPECT_EQ(shot.result, VORN_RET_FAIL);
    EXPECT_EQ(shot.callbacks, 0);
    EXPECT_THAT(errorLines(), Contains("[GetPureRaw]wait readyForCap timeout"));
    EXPECT_EQ(host::held().buffers, kSurfaceBuffers);

    host::stallFrames(false);
    expectCleanCapture();
}

TEST_F(Capturing, OldFrameIsNotPassedOffWhenThePipeTakesNoMoreRequests)
{
    bringUp();
    host::fail(Call::Enque, 6, host::kAlways);
    ASSERT_EQ(start(), VORN_RET_OK);
    ASSERT_TRUE(host::waitForFramesDealtWith(5)) << "all that the pipe took";
    const Capture shot = capture();
    EXPECT_EQ(shot.result, VORN_RET_FAIL);
    EXPECT_EQ(shot.callbacks, 0);
}

TEST_F(Capturing, SlowSensorIsNotTakenForASilentOne)
{
    host::Phone phone = smallPhone();
    phone.paced = true;
    phone.sensors[0].framesPerSecond = 1;
    restartOn(phone);
    bringUpAndStart();
    EXPECT_TRUE(isWholeFrame(capture(), sensor));
}

TEST_F(Capturing, WithoutACaptureBufferThePreviewRunsOn)
{
    bringUp();
    host::fail(Call::IonAlloc, 10);
    ASSERT_EQ(start(), VORN_RET_OK);
    const Capture shot = capture();
    EXPECT_EQ(shot.result, VORN_RET_NO_MEMORY);
    EXPECT_EQ(shot.callbacks, 0);
    EXPECT_EQ(state(), VORN_MAIN_PREVIEW);
    EXPECT_TRUE(waitForFrames(1));
}

TEST_F(Capturing, FailurePartWayLeavesTheKitIdleAndEmpty)
{
    const struct {
        Call call;
        uint32_t result;
        const char* error;
    } cases[] = {
        {Call::PipeStop, VORN_RET_FAIL, "[GetPureRaw]stopPreview fail, err(0x2)"},
        {Call::FileOpen, VORN_RET_NULL, "[GetPureRaw]Can't open file to save image"},
        {Call::FileSync, VORN_RET_FAIL, "[GetPureRaw]fync fail"},
        {Call::FileWrite, VORN_RET_OK, "[GetPureRaw][Error] GetPureRaw: fwrite failed\n"},
        {Call::FileFlush, VORN_RET_OK, "[GetPureRaw][Error] GetPureRaw: fflush failed\n"},
        {Call::FileClose, VORN_RET_OK, "[GetPureRaw][Error] GetPureRaw: fclose failed\n"},
    };
    host::setProperty(vorn::kDumpProperty, 4);
    bringUp();
    for (const auto& [call, result, error] : cases) {
        SCOPED_TRACE(error);
        ASSERT_EQ(start(), VORN_RET_OK);
        host::fail(call);
        const Capture shot = capture();
        EXPECT_EQ(shot.result, result);
        EXPECT_EQ(shot.callbacks, result == VORN_RET_OK ? 1 : 0);
        EXPECT_THAT(errorLines(), Contains(error));
        EXPECT_EQ(host::held().buffers, kSurfaceBuffers);
        expectCleanCapture();
    }
}

TEST_F(Capturing, CallbackCannotStartStopOrShutDown)
{
    bringUpAndStart();
    const Capture shot = capture({.inCallback = [&] {
        EXPECT_EQ(start(), VORN_RET_INVALID);
        EXPECT_EQ(stop(), VORN_RET_INVALID);
        EXPECT_EQ(HUX_DeInit(), 0);
        EXPECT_EQ(HUX_Close(), 0);
        EXPECT_EQ(HUX_Init(), 0);
        EXPECT_EQ(query(VORN_CMD_GET_CHECKSUM), sensor.checksum);

        const Capture nested = capture();
        const Capture parallel = std::async(std::launch::async, [&] { return capture(); }).get();
        EXPECT_THAT((std::array{nested.result, parallel.result}), testing::Each(VORN_RET_OK));
        EXPECT_EQ(nested.callbacks + parallel.callbacks, 0);
        EXPECT_EQ(state(), VORN_MAIN_CAPTURE);
    }});
    EXPECT_TRUE(isWholeFrame(shot, sensor));
    expectCleanCapture();
}

TEST_F(Capturing, SecondThreadWaitsUntilTheWholeCaptureIsOver)
{
    const struct {
        const char* name;
        std::function<uint32_t()> call;
        uint32_t result;
        vornMainState_e stateAfter;
    } calls[] = {
        {"start", [&] { return start(); }, VORN_RET_OK, VORN_MAIN_PREVIEW},
        {"stop", [&] { return stop(); }, VORN_RET_OK, VORN_MAIN_IDLE},
        {"HUX_DeInit", HUX_DeInit, 1, VORN_MAIN_NONE},
        {"HUX_Close", HUX_Close, 1, VORN_MAIN_NONE},
    };
    // During the handshake, in the moment when the controller looks idle, and during the hand-over.
    for (const char* line :
         {"[GetPureRaw]wait readyForCap", "[stopPreview]-", "[GetPureRaw]mCapType(0x8)"}) {
        for (const auto& second : calls) {
            SCOPED_TRACE(testing::Message() << second.name << " at " << line);
            restartOn();
            std::future<uint32_t> pending;
            atLine(line, [&] { pending = runUntilBlocked(second.call); });
            bringUpAndStart();

            const Capture shot = capture({.inCallback = [&] {
                EXPECT_EQ(pending.wait_for(std::chrono::seconds{0}), std::future_status::timeout);
                EXPECT_EQ(query(VORN_CMD_GET_AF_INFO), 1u);
            }});
            EXPECT_TRUE(isWholeFrame(shot, sensor));
            EXPECT_EQ(pending.get(), second.result);
            EXPECT_EQ(state(), second.stateAfter);
            EXPECT_THAT(errorLines(), IsEmpty());
        }
    }
}

TEST_F(Capturing, AdmissionOfAPreviewWaitsForTheCaptureState)
{
    std::promise<void> waiting;
    atLine("[stateMgr]Capturing", [&] { waiting.set_value(); });
    bringUpAndStart();

    std::future<vornMainState_e> stateWhenAdmitted;
    capture({.inCallback = [&] {
        stateWhenAdmitted = std::async(std::launch::async, [&] {
            EXPECT_EQ(controller()->stateMgr(VORN_MAIN_PREVIEW), VORN_RET_OK);
            return state();
        });
        waiting.get_future().wait();
    }});
    EXPECT_EQ(stateWhenAdmitted.get(), VORN_MAIN_IDLE);
}

} // namespace
