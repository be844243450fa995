// Makes calls in a random order, and checks each result against a small model of the kit.
// Set VORN_TEST_SEED to run another sequence, or to repeat one that failed.
#include "base/Properties.h"
#include "support/HostTest.h"
#include "support/Tool.h"

#include <cstdlib>
#include <cstring>
#include <random>

using namespace NSVORN;

namespace {

uint32_t chosenSeed()
{
    const char* text = std::getenv("VORN_TEST_SEED");
    return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 0)) : 1;
}

class AnyOrder : public HostTest, protected Tool {
protected:
    enum class Phase { Closed, Opened, Idle, Streaming, DryRun, ShutDown };

    void step()
    {
        constexpr struct {
            unsigned weight;
            void (AnyOrder::*call)();
        } kCalls[] = {
            {8, &AnyOrder::open},         {8, &AnyOrder::init},       {4, &AnyOrder::startAny},
            {2, &AnyOrder::stopAny},      {4, &AnyOrder::captureAny}, {2, &AnyOrder::chooseDevice},
            {35, &AnyOrder::sideCommand}, {35, &AnyOrder::malformed}, {1, &AnyOrder::shutDown},
            {1, &AnyOrder::close},
        };
        unsigned roll = below(100);
        for (const auto& [weight, call] : kCalls) {
            if (roll < weight)
                return (this->*call)();
            roll -= weight;
        }
    }

    void checkState() const
    {
        if (!isInitialised()) {
            EXPECT_EQ(host::held(), host::Held{});
        }
        const vornMainState_e expected = isPreviewing()    ? VORN_MAIN_PREVIEW
                                         : isInitialised() ? VORN_MAIN_IDLE
                                                           : VORN_MAIN_NONE;
        EXPECT_EQ(controller() ? controller()->vornMainGetState() : VORN_MAIN_NONE, expected);
    }

    const uint32_t seed = chosenSeed();
    unsigned images = 0;

private:
    unsigned below(unsigned limit) { return random() % limit; }

    uint32_t oneOf(std::initializer_list<uint32_t> values)
    {
        return std::data(values)[below(values.size())];
    }

    bool isOpen() const { return phase != Phase::Closed; }
    bool isPreviewing() const { return phase == Phase::Streaming || phase == Phase::DryRun; }
    bool isInitialised() const { return phase == Phase::Idle || isPreviewing(); }

    void open()
    {
        if (!isOpen()) {
            host::Phone phone = smallPhone();
            phone.ionMode = below(2) ? host::IonMode::Legacy : host::IonMode::Standard;
            usePhone(phone);
            host::setProperty(vorn::kOverlayDisableProperty, below(2) == 0);
        }
        VornBase* previous = controller();
        EXPECT_EQ(below(2) ? HUX_Open() : HUX_OpenBypass(_VORN_BYPASS_FLAG{below(16)}), !isOpen());
        if (isOpen())
            return;
        delete previous;
        phase = Phase::Opened;
        dryRunFlag = false;
        shutterTime = 0;
    }

    void init()
    {
        const bool works = phase == Phase::Opened && device <= 2;
        EXPECT_EQ(HUX_Init(), works);
        if (works) {
            phase = Phase::Idle;
            sensor = smallPhone().sensors[device - 1];
        }
    }

    void shutDown()
    {
        EXPECT_EQ(HUX_DeInit(), isOpen());
        phase = isOpen() ? Phase::ShutDown : phase;
    }

    void close()
    {
        EXPECT_EQ(HUX_Close(), isOpen());
        phase = Phase::Closed;
    }

    // The next four go to the controller, which can also be reached after the kit has closed.

    void startAny()
    {
        if (!controller())
            return;
        VORN_PRV_START_PARAM input{};
        input.sensorOpt = below(2);
        input.opType = dryRunFlag = below(4) == 0;
        EXPECT_EQ(start(input), isInitialised() ? VORN_RET_OK : VORN_RET_INVALID);
        if (phase == Phase::Idle)
            phase = dryRunFlag ? Phase::DryRun : Phase::Streaming;
    }

    void stopAny()
    {
        if (!controller())
            return;
        EXPECT_EQ(stop(), VORN_RET_OK);
        phase = isPreviewing() ? Phase::Idle : phase;
    }

    void captureAny()
    {
        if (!controller())
            return;
        const uint32_t format = oneOf({4, 8, 16, 32, 64, 12});
        const Capture shot =
            capture({format, below(14), [&] {
                         EXPECT_EQ(below(2) ? stop() : startDryRunOrNot(), VORN_RET_INVALID);
                         EXPECT_EQ(below(2) ? HUX_DeInit() : HUX_Close(), 0);
                     }});

        const bool delivers = format != 12 && phase == Phase::Streaming;
        const bool pretends = phase == Phase::DryRun || (!isPreviewing() && dryRunFlag);
        EXPECT_EQ(shot.result, format == 12           ? VORN_RET_FAIL
                               : delivers || pretends ? VORN_RET_OK
                                                      : VORN_RET_INVALID);
        EXPECT_EQ(shot.callbacks, delivers);
        if (delivers && format != VORN_CAP_FORMAT_64) {
            EXPECT_TRUE(isWholeFrame(shot, sensor));
            ++images;
        }
        phase = delivers ? Phase::Idle : phase;
    }

    uint32_t startDryRunOrNot()
    {
        dryRunFlag = below(2) == 0;
        return dryRunFlag ? startDryRun() : start();
    }

    void chooseDevice()
    {
        if (!controller())
            return;
        const uint32_t wanted = oneOf({1, 1, 1, 2, 2, 2, 4, 3});
        send(VORN_CMD_SET_SRC_DEV, wanted);
        device = wanted != 3 ? wanted : device;
    }

    /// A command that leaves the state alone, or a code that is no command, at any alignment.
    void sideCommand()
    {
        const uint32_t code =
            oneOf({VORN_CMD_QV, VORN_CMD_RESET_LAYER_BUFFER, VORN_CMD_SET_OPERATION_MODE,
                   VORN_CMD_SET_SHUTTER_TIME, VORN_CMD_GET_SHUTTER_TIME, VORN_CMD_GET_CHECKSUM,
                   VORN_CMD_GET_AF_INFO, VORN_CMD_GET_SENSOR_MODE_NUM, 0x8000100D, 0x8000100F});
        uint32_t word = random();
        const size_t offset = below(4);
        std::vector<uint8_t> buffer(offset + sizeof word);
        uint8_t* data = &buffer[offset];
        std::memcpy(data, &word, sizeof word);

        HUX_IOCONTROL_PARAM param{data, data, oneOf({0, 4}), oneOf({0, 4}), nullptr};
        EXPECT_EQ(HUX_IOControl(code, &param), isOpen());
        std::memcpy(&word, data, sizeof word);
        if (isOpen() && code == VORN_CMD_SET_SHUTTER_TIME)
            shutterTime = word;
        if (isOpen() && code == VORN_CMD_GET_SHUTTER_TIME) {
            EXPECT_EQ(word, shutterTime);
        }
    }

    void malformed()
    {
        uint32_t code =
            oneOf({VORN_CMD_PREVIEW_START, VORN_CMD_CAPTURE, VORN_CMD_SET_SRC_DEV + below(7)});
        std::vector<uint8_t> tooShort(1 + below(3), static_cast<uint8_t>(random()));
        const auto length = static_cast<uint32_t>(tooShort.size());
        HUX_IOCONTROL_PARAM param{tooShort.data(), tooShort.data(), length, length, nullptr};
        if (below(3) == 0)
            param = {nullptr, nullptr, oneOf({0, 64}), oneOf({0, 64}), nullptr};
        if (below(4) == 0)
            code = oneOf({below(VORN_CMD_PREVIEW_START), 0x80001010 + below(0x1000)});
        EXPECT_EQ(HUX_IOControl(code, below(8) == 0 ? nullptr : &param), 0);
    }

    std::mt19937 random{seed};
    Phase phase = Phase::Closed;
    bool dryRunFlag = false;
    uint32_t device = 1;
    uint32_t shutterTime = 0;
    host::Sensor sensor;
};

TEST_F(AnyOrder, EveryCallAnswersAsTheModelSays)
{
    // Printed first and at once, since a crash or a hang leaves no later chance.
    std::printf("VORN_TEST_SEED=%u\n", seed);
    std::fflush(stdout);

    for (unsigned call = 1; call <= VORN_RANDOM_CALLS; ++call) {
        step();
        checkState();
        ASSERT_FALSE(HasFailure()) << "at call " << call << " with VORN_TEST_SEED=" << seed;
    }
    EXPECT_GT(images, VORN_RANDOM_CALLS / 1000u) << "the sequence hardly reaches the capture";
}

} // namespace
