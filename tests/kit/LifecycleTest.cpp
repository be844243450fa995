// Initialisation, the choice of sensor, the controller's states, and shut-down.
#include "kit/KitTest.h"

#include <vorn/VornImageFormat.h>

namespace {

using Lifecycle = KitTest;

TEST_F(Lifecycle, FailedInitHoldsNothingAndCanBeRetried)
{
    const struct {
        Call call;
        unsigned nth;
        uint32_t result;
        const char* error;
    } cases[] = {
        {Call::IonOpen, 1, VORN_RET_NULL, "[init]m_pVornUtilityObj->init() error"},
        {Call::Open, 2, VORN_RET_NO_DEVICE, "[init]Faile to init surfaceview err(0x1)"},
        {Call::Ioctl, 3, VORN_RET_FAIL, "[init]Faile to init surfaceview err(0x2)"},
        {Call::ScanSensors, 1, VORN_RET_FAIL, "[sensorInit]sensor not found"},
        {Call::CreateSensor, 1, VORN_RET_FAIL, "[init]Sensor setting Fail. err(0x4)"},
        {Call::ThreadAttrInit, 1, VORN_RET_FAIL, "[vornPhalInit]pthread_attr_init fail: 12"},
        {Call::ThreadAttrSet, 1, VORN_RET_FAIL,
         "[vornPhalInit]pthread_attr_setdetachstate fail: 22"},
        {Call::ThreadCreate, 1, VORN_RET_FAIL, "[init]vornPhalInit Fail(0x2)"},
    };
    for (const auto& [call, nth, result, error] : cases) {
        SCOPED_TRACE(error);
        restartOn();
        ASSERT_EQ(HUX_Open(), 1);
        host::fail(call, nth);
        EXPECT_EQ(controller()->init(), result);
        EXPECT_THAT(errorLines(), Contains(error));
        EXPECT_EQ(state(), VORN_MAIN_NONE);
        EXPECT_EQ(host::held(), host::Held{});

        EXPECT_EQ(send(VORN_CMD_SET_SRC_DEV, 1), VORN_RET_OK);
        EXPECT_EQ(HUX_Init(), 1);
        expectCleanCapture();
    }
}

TEST_F(Lifecycle, InitGoesOnWhenOnlyTheThreadAttributesCannotBeDestroyed)
{
    host::fail(Call::ThreadAttrDestroy);
    bringUp();
    EXPECT_THAT(errorLines(), ElementsAre("[vornPhalInit]pthread_attr_destroy fail: 22"));
    expectCleanCapture();
}

TEST_F(Lifecycle, SecondInitLeavesTheRunningKitAlone)
{
    bringUpAndStart();
    EXPECT_EQ(HUX_Init(), 0);
    EXPECT_EQ(state(), VORN_MAIN_PREVIEW);

    const std::unique_ptr<VornBase> rival{VornBase::createInstance(VORN_BYPASS_DISPLAY)};
    EXPECT_EQ(rival->init(), VORN_RET_FAIL);
    EXPECT_EQ(host::held().threads, 1);
    EXPECT_TRUE(isWholeFrame(capture(), sensor));
}

TEST_F(Lifecycle, AfterShutDownOnlyAReopenedKitWorks)
{
    bringUp();
    EXPECT_EQ(HUX_DeInit(), 1);
    EXPECT_EQ(HUX_DeInit(), 1);
    EXPECT_EQ(HUX_Init(), 0);
    EXPECT_THAT(errorLines(), Contains("[init]Null VornUtilityObj Obj"));
    EXPECT_EQ(send(VORN_CMD_SET_SRC_DEV, 1), VORN_RET_FAIL);

    closeAndDelete();
    bringUp();
    expectCleanCapture();
}

TEST_F(Lifecycle, UninitialisedKitStaysSo)
{
    ASSERT_EQ(HUX_Open(), 1);
    EXPECT_EQ(stop(), VORN_RET_OK);
    EXPECT_EQ(start(), VORN_RET_INVALID);
    EXPECT_EQ(capture().result, VORN_RET_INVALID);
    EXPECT_EQ(state(), VORN_MAIN_NONE);
    EXPECT_EQ(host::callCount(Call::GetPipeMgr) + host::callCount(Call::PowerOn), 0u);
}

TEST_F(Lifecycle, EveryWayOfEndingGivesEverythingBack)
{
    using Step = std::pair<const char*, std::function<void()>>;
    const Step situations[] = {
        {"idle", [] {}},
        {"previewing", [&] { start(); }},
        {"in a dry run", [&] { startDryRun(); }},
        {"stopped twice", [&] { start(), stop(), start(), stop(); }},
        {"after a capture", [&] { start(), capture(); }},
        {"with a gap at the head of a set", [&] { host::fail(Call::IonAlloc, 4), start(); }},
    };
    const Step endings[] = {
        {"HUX_DeInit", [&] { EXPECT_EQ(HUX_DeInit(), 1); }},
        {"HUX_Close", [&] { EXPECT_EQ(HUX_Close(), 1); }},
        {"delete", [&] { delete controller(); }},
    };
    for (const auto& [situation, reach] : situations) {
        for (const auto& [ending, end] : endings) {
            SCOPED_TRACE(testing::Message() << ending << ' ' << situation);
            restartOn();
            bringUp();
            reach();
            host::clearLog();
            end();
            EXPECT_EQ(host::held(), host::Held{});
            EXPECT_THAT(errorLines(), IsEmpty());
        }
    }
}

TEST_F(Lifecycle, DeletingAnOldControllerDoesNotDisturbANewOne)
{
    host::enableDebugLines();
    host::setProperty(vorn::kDebugProperty, 1);
    bringUp();
    VornBase* old = controller();
    ASSERT_EQ(HUX_Close(), 1);

    bringUpAndStart();
    delete old;
    host::clearLog();
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_TRUE(isWholeFrame(capture(), sensor));
    EXPECT_EQ(query(VORN_CMD_GET_AF_INFO), 1u);
    EXPECT_THAT(debugLines(), Contains("[dispatchCallback]Preview Callback").Times(testing::Ge(2)));
}

TEST_F(Lifecycle, DeviceChosenBeforeInitIsOpenedAndOutlastsTheClose)
{
    ASSERT_EQ(HUX_Open(), 1);
    ASSERT_EQ(send(VORN_CMD_SET_SRC_DEV, 4), VORN_RET_OK);
    EXPECT_EQ(HUX_Init(), 0);
    EXPECT_THAT(errorLines(), Contains("[sensorInit]Sensor Not found"));

    ASSERT_EQ(send(VORN_CMD_SET_SRC_DEV, 2), VORN_RET_OK);
    closeAndDelete();
    bringUpAndStart();
    EXPECT_TRUE(isWholeFrame(capture(), smallPhone().sensors[1]));
}

TEST_F(Lifecycle, DeviceChosenAfterInitChangesOnlyTheFlipAndThePipeIndex)
{
    host::enableDebugLines();
    bringUp();
    const struct {
        int32_t device;
        uint32_t pipeIndex;
        char flip;
    } cases[] = {{1, 0, '0'}, {2, 1, '1'}, {4, 2, '0'}, {8, 0, '1'}, {16, 0, '0'}, {64, 0, '0'}};
    for (const auto& [device, pipeIndex, flip] : cases) {
        SCOPED_TRACE(device);
        host::clearLog();
        host::stallFrames(true);
        ASSERT_EQ(controller()->setSrcDev(device), VORN_RET_OK);
        ASSERT_EQ(start(), VORN_RET_OK);
        EXPECT_THAT(debugLines(), Contains(std::string{"[startPreview]frmParam.flip   = "} + flip));
        EXPECT_EQ(host::lastPipeSensor().id, pipeIndex);
        host::stallFrames(false);
        EXPECT_TRUE(isWholeFrame(capture(), sensor));
    }
}

TEST_F(Lifecycle, WindowIsCentredOnThePanel)
{
    const struct {
        uint32_t panelWidth, panelHeight, mounting;
        std::array<uint32_t, 4> window;
    } cases[] = {
        {1080, 2400, 0, {60, 930, 960, 540}},   {1080, 2400, 90, {180, 560, 720, 1280}},
        {1080, 2400, 180, {60, 930, 960, 540}}, {480, 640, 270, {0, 0, 480, 640}},
        {300, 800, 0, {0, 40, 1280, 720}},      {200, 1400, 90, {0, 60, 720, 1280}},
    };
    for (const auto& [width, height, mounting, window] : cases) {
        SCOPED_TRACE(testing::Message() << width << " x " << height << " at " << mounting);
        host::Phone phone = smallPhone();
        phone.panel = {
            .width = width, .height = height, .virtualWidth = width, .memoryBytes = 4096};
        phone.sensors[0].orientation = mounting;
        restartOn(phone);
        bringUpAndStart();
        ASSERT_TRUE(waitForFrames(1));

        const vornOvlLayer_s layer = takeLayers().back();
        EXPECT_EQ((std::array{layer.panelX, layer.panelY, layer.panelW, layer.panelH}), window);
    }
}

TEST_F(Lifecycle, SensorOutputFormatFollowsTheSensor)
{
    constexpr uint32_t kRaw = NSCam::SENSOR_TYPE_RAW, kYuv = NSCam::SENSOR_TYPE_YUV, kKept = 7;
    const struct {
        uint32_t type, depth, order, scenario, fullG;
        std::array<uint32_t, 4> resultFormatSizeStride;
    } cases[] = {
        {kRaw, 1, 0, 1, 0, {VORN_RET_OK, IMG_FMT_RAW10, 96 * 48, 96}},
        {kRaw, 1, 0, 12, 0, {VORN_RET_OK, IMG_FMT_RAW10, 96 * 48, 96}},
        {kRaw, 0, 0, 9, 0, {VORN_RET_OK, IMG_FMT_RAW8, 48 * 24, 48}},
        {kRaw, 5, 0, 1, 0, {VORN_RET_OK, 0, 72 * 48, 72}},
        {kRaw, 1, 0, 1, 1, {VORN_RET_OK, IMG_FMT_FULLG_RAW10, 64 * 48 * 15 / 8, 64}},
        {kRaw, 3, 0, 1, 1, {VORN_RET_FAIL, kKept, kKept, kKept}},
        {kRaw, 5, 0, 1, 1, {VORN_RET_INVALID, kKept, kKept, kKept}},
        {kYuv, 0, 4, 1, 0, {VORN_RET_OK, IMG_FMT_YUV422I_2001, 72 * 48 * 2, 72}},
        {kYuv, 0, 6, 1, 0, {VORN_RET_OK, IMG_FMT_YUY2, 72 * 48 * 2, 72}},
        {kYuv, 0, 3, 1, 0, {VORN_RET_INVALID, kKept, kKept, kKept}},
        {0, 0, 0, 1, 0, {VORN_RET_OK, kKept, kKept, kKept}},
    };
    for (auto [type, depth, order, scenario, fullG, expected] : cases) {
        SCOPED_TRACE(testing::Message() << type << ' ' << depth << ' ' << order << ' ' << fullG);
        restartWith(
            {.type = type, .colorOrder = order, .bitDepthIndex = depth, .width = 72, .height = 48});
        bringUp();
        uint32_t format = kKept, size = kKept, strides[3] = {kKept};
        const uint32_t result =
            vornMain().sensorFormatSetting(scenario, fullG, format, size, strides);
        EXPECT_EQ((std::array{result, format, size, strides[0]}), expected);
    }
}

TEST_F(Lifecycle, BufferSetsCarryOnPastAFailure)
{
    bringUp();
    XMEM_BUF_INFO buffers[3];
    uint32_t size = 100;
    host::fail(Call::IonAlloc, 2);
    EXPECT_EQ(vornMain().createMemBuf(size, 3, buffers), VORN_RET_FAIL);
    EXPECT_EQ(size, 128u);
    EXPECT_EQ(host::ionBuffer(buffers[2].memID).size, 128u);
    EXPECT_EQ(host::ionBuffer(buffers[2].memID).deviceAddress, buffers[2].phyAddr);
    EXPECT_THAT(errorLines(), Contains("[createMemBuf]allocVirtBuf() error, i(1)"));

    EXPECT_EQ(vornMain().destroyMemBuf(1, &buffers[1]), VORN_RET_FAIL);
    EXPECT_EQ(vornMain().destroyMemBuf(3, buffers), VORN_RET_OK);
    EXPECT_EQ(vornMain().createMemBuf(size, 0, &buffers[1]), VORN_RET_OK);
    EXPECT_EQ(host::held().buffers, 1);
    EXPECT_EQ(vornMain().destroyMemBuf(0, &buffers[1]), VORN_RET_OK);
}

TEST_F(Lifecycle, UnexpectedTransitionsAreLoggedAndCarriedOut)
{
    ASSERT_EQ(HUX_Open(), 1);
    const struct {
        vornMainState_e next;
        const char* error;
        uint32_t previewAnswer, captureAnswer;
    } walk[] = {
        {VORN_MAIN_IDLE, "State error VORN_MAIN_NONE", VORN_RET_OK, VORN_RET_OK},
        {VORN_MAIN_PREVIEW, nullptr, VORN_RET_REDUNDANT, VORN_RET_OK},
        {VORN_MAIN_INIT, "State error VORN_MAIN_PREVIEW", VORN_RET_INVALID, VORN_RET_INVALID},
        {VORN_MAIN_ERROR, nullptr, VORN_RET_INVALID, VORN_RET_INVALID},
        {VORN_MAIN_UNINIT, nullptr, VORN_RET_INVALID, VORN_RET_INVALID},
        {VORN_MAIN_NONE, "Unknown state", VORN_RET_INVALID, VORN_RET_INVALID},
    };
    for (const auto& [next, error, previewAnswer, captureAnswer] : walk) {
        SCOPED_TRACE(next);
        host::clearLog();
        controller()->vornMainSetState(next);
        EXPECT_EQ(state(), next);
        EXPECT_EQ(errorLines(), error ? std::vector{std::string{"[vornMainSetState]"} + error}
                                      : std::vector<std::string>{});
        EXPECT_EQ(controller()->stateMgr(VORN_MAIN_PREVIEW), previewAnswer);
        EXPECT_EQ(controller()->stateMgr(VORN_MAIN_CAPTURE), captureAnswer);
    }
}

} // namespace
