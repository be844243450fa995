// The entry points and the command decoder.
#include "kit/KitTest.h"
#include "support/VirtualSlot.h"

namespace {

using Commands = KitTest;

TEST_F(Commands, ClosedKitRefusesEveryCall)
{
    HUX_IOCONTROL_PARAM param{};
    EXPECT_EQ(HUX_Close(), 0);
    EXPECT_EQ(HUX_Init(), 0);
    EXPECT_EQ(HUX_DeInit(), 0);
    EXPECT_EQ(HUX_IOControl(VORN_CMD_QV, &param), 0);
    EXPECT_THAT(errorLines(), ElementsAre("[HUX_Close]Vorn device is not opened",
                                          "[HUX_Init]VORN device is not opened",
                                          "[HUX_DeInit]VORN device is not opened",
                                          "[HUX_IOControl]VORN device is not opened"));
}

TEST_F(Commands, OnlyAClosedKitOpensAndItsControllerOutlivesTheClose)
{
    ASSERT_EQ(HUX_Open(), 1);
    const std::unique_ptr<VornBase> first{controller()};
    EXPECT_EQ(HUX_Open(), 0);
    EXPECT_EQ(HUX_OpenBypass(VORN_BYPASS_DISPLAY), 0);
    EXPECT_EQ(HUX_Close(), 1);
    EXPECT_EQ(controller(), first.get());
    EXPECT_THAT(errorLines(), ElementsAre("[HUX_Open]VORN device already opened",
                                          "[HUX_OpenBypass]VORN device already opened"));

    EXPECT_EQ(HUX_Open(), 1);
    EXPECT_NE(controller(), first.get());
    EXPECT_EQ(first->vornMainGetState(), VORN_MAIN_NONE);
}

TEST_F(Commands, IOControlSaysOnlyWhetherACommandWasPassedOn)
{
    bringUp();
    HUX_IOCONTROL_PARAM param{};
    for (const uint32_t code : {0u, 0x80001000u, 0x80001010u})
        EXPECT_EQ(HUX_IOControl(code, &param), 0) << std::hex << code;
    for (const uint32_t code : {VORN_CMD_QV, 0x8000100Du, 0x8000100Fu})
        EXPECT_EQ(HUX_IOControl(code, &param), 1) << std::hex << code;
    EXPECT_THAT(errorLines(), IsEmpty());

    // The error line gives the command's own code.
    VORN_CAPTURE_PARAM input{};
    input.format = 12;
    param.pInBuf = reinterpret_cast<uint8_t*>(&input);
    EXPECT_EQ(HUX_IOControl(VORN_CMD_CAPTURE, &param), 1);
    input.format = VORN_CAP_PURE_RAW10;
    EXPECT_EQ(HUX_IOControl(VORN_CMD_CAPTURE, &param), 1);
    uint32_t device = 24;
    param.pInBuf = reinterpret_cast<uint8_t*>(&device);
    EXPECT_EQ(HUX_IOControl(VORN_CMD_SET_SRC_DEV, &param), 1);
    EXPECT_THAT(errorLines(), ElementsAre("[sendcommand]No Support Format",
                                          "[sendcommand]VORN_CMD_CAPTURE fail(0x2)",
                                          "[GetPureRaw]no preview is running",
                                          "[sendcommand]VORN_CMD_CAPTURE fail(0x3)",
                                          "[setSrcDev]wrong mSensorDev = 24",
                                          "[sendcommand]VORN_CMD_SET_SRC_DEV fail(0x5)"));
}

TEST_F(Commands, MissingOrShortBuffersAreRefusedAndChangeNothing)
{
    bringUp();
    EXPECT_EQ(HUX_IOControl(VORN_CMD_PREVIEW_STOP, nullptr), 0);

    const struct {
        uint32_t code, bytes;
        bool isInput;
    } layouts[] = {
        {VORN_CMD_PREVIEW_START, 32, true},       {VORN_CMD_CAPTURE, 48, true},
        {VORN_CMD_SET_SRC_DEV, 4, true},          {VORN_CMD_SET_OPERATION_MODE, 4, true},
        {VORN_CMD_SET_SHUTTER_TIME, 4, true},     {VORN_CMD_GET_SHUTTER_TIME, 4, false},
        {VORN_CMD_GET_CHECKSUM, 4, false},        {VORN_CMD_GET_AF_INFO, 4, false},
        {VORN_CMD_GET_SENSOR_MODE_NUM, 4, false},
    };
    for (const auto& [code, bytes, isInput] : layouts) {
        std::vector<uint8_t> buffer(bytes, 0x10);
        for (uint8_t* data : {static_cast<uint8_t*>(nullptr), buffer.data()}) {
            SCOPED_TRACE(testing::Message() << std::hex << code << (data ? " short" : " null"));
            const uint32_t length = data ? bytes - 1 : bytes;
            HUX_IOCONTROL_PARAM param = isInput ? HUX_IOCONTROL_PARAM{data, nullptr, length, 0, {}}
                                                : HUX_IOCONTROL_PARAM{nullptr, data, 0, length, {}};
            host::clearLog();
            EXPECT_EQ(HUX_IOControl(code, &param), 0);
            EXPECT_EQ(controller()->sendcommand(code, param.pInBuf, param.inLen, param.pOutBuf,
                                                param.outLen, nullptr),
                      data ? VORN_RET_INVALID : VORN_RET_NULL);
            const std::string problem = std::string{isInput ? "pInBuf" : "pOutBuf"} +
                                        (data ? " is too short(" + std::to_string(length) +
                                                    "), need(" + std::to_string(bytes) + ")"
                                              : " is NULL");
            EXPECT_THAT(errorLines(),
                        ElementsAre("[HUX_IOControl]" + problem, "[sendcommand]" + problem));
        }
        EXPECT_THAT(buffer, testing::Each(0x10));
    }
    EXPECT_EQ(state(), VORN_MAIN_IDLE);
    EXPECT_EQ(query(VORN_CMD_GET_SHUTTER_TIME), 0u);
}

TEST_F(Commands, UnalignedBuffersOfUnstatedLengthAreTrusted)
{
    bringUp();
    alignas(8) uint8_t input[1 + sizeof(VORN_PRV_START_PARAM)] = {0, 0xF4, 0x01};
    alignas(8) uint8_t output[6] = {9, 9, 9, 9, 9, 9};
    uint32_t realLength = 77;
    HUX_IOCONTROL_PARAM param{input + 1, output + 1, 0, 0, &realLength};

    EXPECT_EQ(HUX_IOControl(VORN_CMD_SET_SHUTTER_TIME, &param), 1);
    EXPECT_EQ(HUX_IOControl(VORN_CMD_GET_SHUTTER_TIME, &param), 1);
    EXPECT_EQ(HUX_IOControl(VORN_CMD_PREVIEW_START, &param), 1);
    EXPECT_THAT(output, ElementsAre(9, 0xF4, 0x01, 0, 0, 9));
    EXPECT_EQ(realLength, 77u);
    EXPECT_EQ(state(), VORN_MAIN_PREVIEW);
}

TEST_F(Commands, SourceDeviceIsTranslatedAndWrittenBack)
{
    ASSERT_EQ(HUX_Open(), 1);
    const struct {
        uint32_t sent, writtenBack, result, selected;
    } cases[] = {
        {1, 1, VORN_RET_OK, 1},    {2, 2, VORN_RET_OK, 2},           {4, 4, VORN_RET_OK, 4},
        {16, 8, VORN_RET_OK, 8},   {8, 4, VORN_RET_OK, 4},           {32, 16, VORN_RET_OK, 16},
        {64, 64, VORN_RET_OK, 64}, {24, 24, VORN_RET_NO_SENSOR, 64}, {0, 0, VORN_RET_NO_SENSOR, 64},
    };
    for (const auto& [sent, writtenBack, result, selected] : cases) {
        SCOPED_TRACE(sent);
        uint32_t word = sent;
        EXPECT_EQ(controller()->sendcommand(VORN_CMD_SET_SRC_DEV, reinterpret_cast<uint8_t*>(&word),
                                            sizeof word, nullptr, 0, nullptr),
                  result);
        EXPECT_EQ(word, writtenBack);
        EXPECT_EQ(VornMain::mSensorDev, selected);
    }
}

TEST_F(Commands, UnknownOperationModeCountsAsZero)
{
    host::enableDebugLines();
    ASSERT_EQ(HUX_Open(), 1);
    for (const auto& [sent, stored] : {std::pair{1u, "1"}, {2u, "2"}, {3u, "0"}}) {
        EXPECT_EQ(send(VORN_CMD_SET_OPERATION_MODE, sent), VORN_RET_OK);
        EXPECT_EQ(debugLines().back(), std::string{"[setOperMode]eOperMode("} + stored + ")");
    }
}

TEST_F(Commands, QueriesFollowTheRun)
{
    const auto answers = [&] {
        return std::array{query(VORN_CMD_GET_SENSOR_MODE_NUM), query(VORN_CMD_GET_CHECKSUM),
                          query(VORN_CMD_GET_AF_INFO)};
    };
    ASSERT_EQ(HUX_Open(), 1);
    EXPECT_THAT(answers(), ElementsAre(0, 0, 0));
    ASSERT_EQ(HUX_Init(), 1);
    EXPECT_THAT(answers(), ElementsAre(sensor.modeCount, 0, 0));
    ASSERT_EQ(start(), VORN_RET_OK);
    EXPECT_THAT(answers(), ElementsAre(sensor.modeCount, sensor.checksum, 0));
    ASSERT_EQ(capture().result, VORN_RET_OK);
    ASSERT_EQ(start(), VORN_RET_OK);
    EXPECT_THAT(answers(), ElementsAre(sensor.modeCount, sensor.checksum, 1));
}

TEST_F(Commands, LayerResetReachesTheDisplayInAnyState)
{
    ASSERT_EQ(HUX_Open(), 1);
    EXPECT_EQ(send(VORN_CMD_RESET_LAYER_BUFFER), VORN_RET_FAIL);

    ASSERT_EQ(HUX_Init(), 1);
    host::takeDisplayRequests();
    EXPECT_EQ(send(VORN_CMD_RESET_LAYER_BUFFER), VORN_RET_OK);
    EXPECT_EQ(host::takeDisplayRequests().at(0).number, QELFB_SET_VIDEO_LAYERS_2);
}

TEST(ControllerInterface, OperationsKeepTheirSlots)
{
    using C = VornBase;
    EXPECT_THAT(
        (std::array{slotOf(&C::destroyInstance), slotOf(&C::init), slotOf(&C::uninit),
                    slotOf(&C::startPreview), slotOf(&C::stopPreview), slotOf(&C::takePicture),
                    slotOf(&C::GetPureRaw), slotOf(&C::getFrameCnt), slotOf(&C::setSrcDev),
                    slotOf(&C::quickViewImg), slotOf(&C::sendcommand)}),
        ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_THAT(
        (std::array{slotOf(&C::setOperMode), slotOf(&C::vornMainSetState),
                    slotOf(&C::vornMainGetState), slotOf(&C::stateMgr), slotOf(&C::handlePreviewCB),
                    slotOf(&C::handleRAWCB), slotOf(&C::handleJPEGCB), slotOf(&C::handleQVCB),
                    slotOf(&C::handleCapCB), slotOf(&C::saveJPEGImg), slotOf(&C::saveRAWImg),
                    slotOf(&C::setShutterTime)}),
        ElementsAre(13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24));
}

/// A controller derived outside the library, which sees the calls that reach two of its slots.
class WatchedController final : public VornMain {
public:
    using VornMain::VornMain;

    uint32_t stopPreview() override
    {
        ++stops;
        const uint32_t result = VornMain::stopPreview();
        return hidesStopFailure ? VORN_RET_OK : result;
    }
    uint32_t stateMgr(vornMainState_e next) override
    {
        asked.push_back(next);
        return VornMain::stateMgr(next);
    }

    bool hidesStopFailure = false;
    int stops = 0;
    std::vector<vornMainState_e> asked;
};

TEST_F(Commands, ControllerCallsItsOwnOperationsThroughItsTableButForTheShutDownsStop)
{
    WatchedController watched{VORN_BYPASS_NONE};
    ASSERT_EQ(watched.init(), VORN_RET_OK);
    uint8_t input[sizeof(VORN_PRV_START_PARAM)]{};
    ASSERT_EQ(watched.sendcommand(VORN_CMD_PREVIEW_START, input, sizeof input, nullptr, 0, nullptr),
              VORN_RET_OK);
    ASSERT_EQ(watched.GetPureRaw(1, VORN_CAP_PURE_RAW10, nullptr, 0, 0, 0, 0), VORN_RET_OK);
    EXPECT_THAT(watched.asked, ElementsAre(VORN_MAIN_PREVIEW, VORN_MAIN_CAPTURE));
    EXPECT_EQ(watched.stops, 1) << "the capture ends its preview";

    ASSERT_EQ(watched.startPreview(nullptr), VORN_RET_OK);
    ASSERT_EQ(watched.sendcommand(VORN_CMD_PREVIEW_STOP, nullptr, 0, nullptr, 0, nullptr),
              VORN_RET_OK);
    EXPECT_EQ(watched.stops, 2);

    // A shut-down runs this class's own stop, as it must from the destructor too.
    ASSERT_EQ(watched.startPreview(nullptr), VORN_RET_OK);
    EXPECT_EQ(watched.uninit(), VORN_RET_OK);
    EXPECT_EQ(watched.stops, 2);
    EXPECT_EQ(watched.vornMainGetState(), VORN_MAIN_NONE);
}

TEST_F(Commands, CaptureWithoutItsFrameFailsWhateverTheControllersOwnStopAnswers)
{
    static int callbacks = 0;
    const VornCallback countCallback = [](void*) { ++callbacks; };
    callbacks = 0;
    WatchedController watched{VORN_BYPASS_NONE};
    watched.hidesStopFailure = true;
    ASSERT_EQ(watched.init(), VORN_RET_OK);

    ASSERT_EQ(watched.startPreview(nullptr), VORN_RET_OK);
    host::fail(Call::PipeStop);
    EXPECT_EQ(watched.GetPureRaw(1, VORN_CAP_PURE_RAW10, countCallback, 0, 0, 0, 0), VORN_RET_FAIL);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(watched.stops, 1);
    EXPECT_EQ(watched.vornMainGetState(), VORN_MAIN_IDLE);

    // The next preview asks its own driver to stop, and its capture is handed over.
    ASSERT_EQ(watched.startPreview(nullptr), VORN_RET_OK);
    EXPECT_EQ(watched.GetPureRaw(1, VORN_CAP_PURE_RAW10, countCallback, 0, 0, 0, 0), VORN_RET_OK);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(watched.uninit(), VORN_RET_OK);
}

} // namespace
