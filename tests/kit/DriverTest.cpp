// The pipeline driver on its own, in situations that the controller never puts it in.
#include "kit/KitTest.h"

#include "support/VirtualSlot.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

using namespace NSVornPhal;
namespace pipemgr = NSCam::camsys::pipemgr;

namespace {

/// A driver, and the record of a preview that counts its callbacks.
class Driver : public HostTest {
protected:
    void SetUp() override
    {
        NSCam::IHalSensorList::get()->scanSensors();
        param.pSensorHal =
            NSCam::IHalSensorList::get()->createSensor("test", 1, &param.sensorIndex);
        param.pSensorHal->sensorPowerOn("test", 1, &param.sensorIndex);

        const host::Sensor sensor = smallPhone().sensors[0];
        pipemgr::StreamInfo& stream = param.streams.emplace_back();
        stream.portId = pipemgr::kPortImgo;
        stream.size = param.sensorInfo.size = {sensor.width, sensor.height};
        stream.stride = host::strideOf(sensor);
        stream.sizeImage = pipemgr::kFrameOffset + stream.stride * sensor.height;
        stream.imageFormat = IMG_FMT_RAW8 + sensor.bitDepthIndex;
        stream.pool.count = kFrameBufferCount;
        param.sensorInfo.sensorMode = param.sensorInfo.word16 = param.sensorInfo.word52 = 1;
        param.sensorInfo.fps = sensor.framesPerSecond;

        utility.init();
        for (XMEM_BUF_INFO& buffer : buffers) {
            buffer.size = stream.sizeImage;
            ASSERT_EQ(utility.allocVirtBuf(&buffer), 0);
        }
        param.imgImemBuf = &buffers[0];
        param.dispImemBuf = &buffers[kFrameBufferCount];
        param.prvCBCookie = this;
        param.prvCB = [](void* pointer) {
            const auto& info = *static_cast<vornPhalCBInfo_s*>(pointer);
            static_cast<Driver*>(info.cookie)->frames.push_back(info.addr2);
        };
    }

    void TearDown() override
    {
        driver->destroyInstance();
        for (XMEM_BUF_INFO& buffer : buffers)
            utility.freeVirtBuf(&buffer);
        utility.uninit();
        param.pSensorHal->sensorPowerOff("test", 1, &param.sensorIndex);
        param.pSensorHal->releaseSensor("test");
    }

    uint8_t* frameIn(size_t index) const
    {
        return reinterpret_cast<uint8_t*>(buffers[index].virtAddr) + 24;
    }

    VornPhalBase* driver = VornPhalBase::createInstance(0);
    VornUtility utility;
    std::array<XMEM_BUF_INFO, 2 * kFrameBufferCount> buffers;
    vornPhalPrvParam_s param;
    std::vector<uint8_t*> frames;
};

TEST_F(Driver, FramesGoRoundTheRingAfterTheLeadingOnesAreSkipped)
{
    ASSERT_EQ(driver->vornPhalInit(), VORN_RET_OK);
    param.delayFrame = 2;
    for (int run = 0; run < 2; ++run) {
        frames.clear();
        ASSERT_EQ(driver->vornPhalPreviewStart(&param), VORN_RET_OK);
        ASSERT_TRUE(waitForFrames(6));
        ASSERT_EQ(driver->vornPhalPreviewStop(), VORN_RET_OK);
        frames.resize(4);
        EXPECT_THAT(frames, ElementsAre(frameIn(2), frameIn(0), frameIn(1), frameIn(2)));
    }
}

TEST_F(Driver, StopAndShutDownCompleteFromEveryState)
{
    for (const vornPhalState_enum state :
         {VORN_PHAL_NONE, VORN_PHAL_INIT, VORN_PHAL_IDLE, VORN_PHAL_PREVIEW, VORN_PHAL_PRE_CAPTURE,
          VORN_PHAL_CAPTURE, VORN_PHAL_PREVIEW_STOP, VORN_PHAL_UNINIT, VORN_PHAL_ERROR}) {
        for (const bool previewing : {false, true}) {
            for (const bool stopFirst : {false, true}) {
                SCOPED_TRACE(testing::Message() << state << ' ' << previewing << stopFirst);
                ASSERT_EQ(driver->vornPhalInit(), VORN_RET_OK);
                if (previewing) {
                    ASSERT_EQ(driver->vornPhalPreviewStart(&param), VORN_RET_OK);
                }
                driver->vornPhalSetState(state);
                if (stopFirst) {
                    EXPECT_EQ(driver->vornPhalPreviewStop(), VORN_RET_OK);
                    EXPECT_EQ(driver->vornPhalGetState(), VORN_PHAL_IDLE);
                }
                host::clearLog();
                EXPECT_EQ(driver->vornPhalUninit(), VORN_RET_OK);
                EXPECT_EQ(driver->vornPhalGetState(), VORN_PHAL_NONE);
                // Without a preview to stop, the shut-down goes by way of idle, so none of its own
                // steps is out of order.
                if (!previewing || stopFirst) {
                    EXPECT_THAT(errorLines(), IsEmpty());
                }
                const host::Held held = host::held();
                EXPECT_EQ(held.threads + held.pipes + held.pipeClaims + held.licenses, 0);
            }
        }
    }
}

TEST_F(Driver, AnyWordWithThePreviewBitIsAPreviewToTheLoopTheStopAndTheShutDown)
{
    constexpr auto kToolWord = static_cast<vornPhalState_enum>(VORN_PHAL_PREVIEW | 0x0001);
    constexpr auto kBothBits =
        static_cast<vornPhalState_enum>(VORN_PHAL_PREVIEW | VORN_PHAL_PRE_CAPTURE);
    // Not a state of the kit's own, but the shut-down takes the capture bit for a capture.
    constexpr auto kCaptureBit = static_cast<vornPhalState_enum>(VORN_PHAL_PRE_CAPTURE | 0x0004);
    constexpr const char* kPreviewStop = "[vornPhalPreviewStop]+";
    constexpr const char* kCaptureStop = "[vornPhalCaptureStop]+";
    host::enableDebugLines();
    const struct {
        vornPhalState_enum word;
        bool previewing;
        bool stopFirst;
    } cases[] = {
        {kToolWord, true, true},  {kToolWord, true, false},  {kToolWord, false, false},
        {kBothBits, true, false}, {kBothBits, false, false}, {kCaptureBit, false, false},
    };
    for (const auto [word, previewing, stopFirst] : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << word << " " << previewing << stopFirst);
        ASSERT_EQ(driver->vornPhalInit(), VORN_RET_OK);
        if (previewing) {
            ASSERT_EQ(driver->vornPhalPreviewStart(&param), VORN_RET_OK);
            ASSERT_TRUE(waitForFrames(1));
        }
        driver->vornPhalSetState(word);
        if (previewing) {
            ASSERT_TRUE(waitForFrames(3)) << "the frame loop ended";
        }
        host::clearLog();

        if (stopFirst) {
            EXPECT_EQ(driver->vornPhalPreviewStop(), VORN_RET_OK);
            EXPECT_EQ(driver->vornPhalGetState(), VORN_PHAL_IDLE);
        }
        EXPECT_EQ(driver->vornPhalUninit(), VORN_RET_OK);
        EXPECT_EQ(driver->vornPhalGetState(), VORN_PHAL_NONE);
        const bool isCapture = word == kCaptureBit;
        EXPECT_THAT(debugLines(), Contains(isCapture ? kCaptureStop : kPreviewStop));
        EXPECT_THAT(debugLines(), Not(Contains(isCapture ? kPreviewStop : kCaptureStop)));
        EXPECT_THAT(errorLines(), Not(Contains(HasSubstr("un know state"))));
        const host::Held held = host::held();
        EXPECT_EQ(held.threads + held.pipes + held.pipeClaims + held.licenses, 0);
    }
}

TEST_F(Driver, WithoutAThreadItStaysUninitialised)
{
    host::fail(Call::ThreadCreate);
    EXPECT_EQ(driver->vornPhalInit(), VORN_RET_FAIL);
    EXPECT_EQ(driver->vornPhalPreviewStop(), VORN_RET_INVALID);
    EXPECT_EQ(driver->vornPhalGetState(), VORN_PHAL_NONE);
    EXPECT_EQ(driver->vornPhalUninit(), VORN_RET_OK);
    EXPECT_EQ(errorLines().back(), "[vornPhalSetState]State error VORN_PHAL_NONE");
    EXPECT_EQ(VornPhalBase::createInstance(1), nullptr);
}

TEST_F(Driver, StartOutsideIdleIsRefusedAndLeavesThePreviewRunning)
{
    ASSERT_EQ(driver->vornPhalInit(), VORN_RET_OK);
    EXPECT_EQ(driver->vornPhalPreviewStart(nullptr), VORN_RET_NULL);
    param.prvCB = nullptr;
    ASSERT_EQ(driver->vornPhalPreviewStart(&param), VORN_RET_OK);

    testing::internal::CaptureStdout();
    EXPECT_EQ(driver->vornPhalPreviewStart(&param), VORN_RET_INVALID);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::ContainsRegex(R"(^\[Assert VornPhalVC, [0-9]+\]: .* is not IDLE)"));
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_THAT(errorLines(), Contains("[vornPhalCBHandle]callback is NULL"));

    // A tool that sets idle itself ends the loop, but the preview holds its pipe until a stop.
    driver->vornPhalSetState(VORN_PHAL_IDLE);
    EXPECT_EQ(driver->vornPhalPreviewStart(&param), VORN_RET_INVALID);
    EXPECT_EQ(driver->vornPhalPreviewStop(), VORN_RET_OK);
}

TEST_F(Driver, ReadyFlagDoesNotOutliveItsPreview)
{
    ASSERT_EQ(driver->vornPhalInit(), VORN_RET_OK);
    ASSERT_EQ(driver->vornPhalPreviewStart(&param), VORN_RET_OK);
    ASSERT_TRUE(waitForFrames(4));
    EXPECT_EQ(driver->vornPhalReadyForCap(), 0u);
    driver->vornPhalPreCapture();
    // One round of the loop may have begun before the request; the next answers it at its end.
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_EQ(driver->vornPhalReadyForCap(), 1u);
    ASSERT_EQ(driver->vornPhalPreviewStop(), VORN_RET_OK);
    EXPECT_EQ(driver->vornPhalReadyForCap(), 0u);
}

std::atomic<bool> g_signalled = false;

TEST_F(Driver, SignalIsNotTakenForAWakeUp)
{
    struct sigaction action = {};
    action.sa_handler = [](int) { g_signalled = true; };
    sigaction(SIGUSR1, &action, nullptr);

    std::promise<pid_t> started;
    atLine("[vornPhalProcLoop]Wait semMainHigh", [&] { started.set_value(gettid()); });
    ASSERT_EQ(driver->vornPhalInit(), VORN_RET_OK);
    const pid_t thread = started.get_future().get();
    waitUntilBlocked(thread);
    ASSERT_EQ(syscall(SYS_tgkill, getpid(), thread, SIGUSR1), 0);
    while (!g_signalled)
        std::this_thread::yield();
    waitUntilBlocked(thread);

    EXPECT_THAT(debugLines(), Not(Contains("[vornPhalProcLoop]Got semMainHigh")));
}

TEST(DriverInterface, OperationsKeepTheirSlots)
{
    using D = VornPhalBase;
    const size_t slots[] = {slotOf(&D::destroyInstance),
                            slotOf(&D::vornPhalSetState),
                            slotOf(&D::vornPhalGetState),
                            slotOf(&D::vornPhalReadyForCap),
                            slotOf(&D::vornPhalInit),
                            slotOf(&D::vornPhalUninit),
                            slotOf(&D::vornPhalCBHandle),
                            slotOf(&D::vornPhalPreviewStart),
                            slotOf(&D::vornPhalPreviewStop),
                            slotOf(&D::vornPhalCaptureStart),
                            slotOf(&D::vornPhalCaptureStop),
                            slotOf(&D::vornPhalPreviewProc),
                            slotOf(&D::vornPhalPreCapture),
                            slotOf(&D::vornPhalCaptureProc),
                            slotOf(&D::vornPhalGetShutTime),
                            slotOf(&D::vornPhalSetShutTime),
                            slotOf(&D::vornPhalGetAFInfo),
                            slotOf(&D::vornPhalGetCaptureRaw),
                            slotOf(&D::vornPhal3ASetParam),
                            slotOf(&D::doNotifyCb),
                            slotOf(&D::doDataCb)};
    for (size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(slots[i], i + 2);
}

using FrameLoop = KitTest;

TEST_F(FrameLoop, PipeThatRefusesEveryPassDoesNotMakeItSpin)
{
    // A loop that pauses after a refusal makes at most a hundred calls in this time; one that spins
    // makes thousands even on the slowest build.
    constexpr auto kWindow = std::chrono::milliseconds{200};
    constexpr unsigned kSpinning = 1000;
    const struct {
        Call call;
        unsigned nth;
        const char* name;
    } refusals[] = {{Call::Deque, 1, "deque"}, {Call::Enque, 2, "enque"}};
    for (const auto& [call, nth, name] : refusals) {
        SCOPED_TRACE(name);
        restartOn();
        bringUp();
        host::fail(call, nth, host::kAlways);
        ASSERT_EQ(start(), VORN_RET_OK);
        ASSERT_TRUE(host::waitForCalls(call, 1));
        const unsigned before = host::callCount(call);
        std::this_thread::sleep_for(kWindow);
        EXPECT_LT(host::callCount(call) - before, kSpinning);
        EXPECT_EQ(stop(), VORN_RET_OK);
    }
}

} // namespace
