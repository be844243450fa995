// Long use from two threads at once, judged by what the process itself holds afterwards.
#include "support/HostTest.h"
#include "support/Tool.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>

namespace {

constexpr int kCycles = 1000;

ptrdiff_t entriesIn(const char* folder)
{
    return std::distance(std::filesystem::directory_iterator{folder}, {});
}

int deviceMappings()
{
    std::ifstream maps{"/proc/self/maps"};
    int count = 0;
    for (std::string line; std::getline(maps, line);)
        count += line.find("memfd:vorn-host") != std::string::npos;
    return count;
}

class Races : public HostTest {
protected:
    Races()
    {
        // Large enough that copying a frame takes longer than the pipe needs to come round again.
        phone.sensors[0].width = 160;
        phone.sensors[0].height = 640;
        usePhone(phone);
    }

    void loadAndCaptureOnce() const
    {
        const Tool tool;
        ASSERT_EQ(tool.HUX_Open(), 1);
        ASSERT_EQ(tool.HUX_Init(), 1);
        ASSERT_EQ(tool.start(), VORN_RET_OK);
        EXPECT_GT(deviceMappings(), 0) << "or counting them proves nothing";
        EXPECT_TRUE(isWholeFrame(tool.capture(), phone.sensors[0]));
    }

    void interfere(const Tool& tool, int cycle) const
    {
        std::minstd_rand random{static_cast<uint32_t>(cycle) + 1};
        random.discard(1);
        for (int call = 0; call < 3; ++call) {
            const auto choice = random() % 4;
            EXPECT_EQ(choice == 0   ? tool.start()
                      : choice == 1 ? tool.stop()
                                    : tool.send(VORN_CMD_RESET_LAYER_BUFFER),
                      VORN_RET_OK);
            askEverything(tool);
        }
    }

    /// The get-commands answer from words that a preview and a capture write on other threads.
    void askEverything(const Tool& tool) const
    {
        const host::Sensor& sensor = phone.sensors[0];
        EXPECT_THAT(tool.query(VORN_CMD_GET_CHECKSUM), testing::AnyOf(0u, sensor.checksum));
        EXPECT_THAT(tool.query(VORN_CMD_GET_AF_INFO), testing::AnyOf(0u, 1u));
        EXPECT_EQ(tool.query(VORN_CMD_GET_SHUTTER_TIME), 0u);
        EXPECT_EQ(tool.query(VORN_CMD_GET_SENSOR_MODE_NUM), sensor.modeCount);
    }

    /// Returns the number of images captured.
    int runCycles() const
    {
        const Tool tool;
        EXPECT_EQ(tool.HUX_Open(), 1);
        EXPECT_EQ(tool.HUX_Init(), 1);

        int images = 0;
        for (int cycle = 0; cycle < kCycles && !HasFailure(); ++cycle) {
            SCOPED_TRACE(cycle);
            const auto second = std::async(std::launch::async, [&] { interfere(tool, cycle); });
            EXPECT_EQ(tool.start(), VORN_RET_OK);
            if (cycle % 2 == 0) {
                EXPECT_EQ(tool.stop(), VORN_RET_OK);
                continue;
            }
            // It is refused if the other thread's stop came first.
            const Capture shot = tool.capture();
            if (shot.result != VORN_RET_INVALID || shot.callbacks != 0) {
                EXPECT_TRUE(isWholeFrame(shot, phone.sensors[0]));
                ++images;
            }
        }
        return images;
    }

    host::Phone phone = smallPhone();
};

TEST_F(Races, LongUseFromTwoThreadsTearsNoFrameAndLeavesNoTrace)
{
    // Before counting, because the display and a sanitizer set some things up on first use.
    loadAndCaptureOnce();
    const ptrdiff_t descriptors = entriesIn("/proc/self/fd");
    const ptrdiff_t threads = entriesIn("/proc/self/task");
    const int mappings = deviceMappings();

    EXPECT_GT(runCycles(), kCycles / 10);

    EXPECT_EQ(entriesIn("/proc/self/fd"), descriptors);
    EXPECT_EQ(deviceMappings(), mappings);
    ASSERT_EQ(host::held(), host::Held{});
    // The kernel lists a thread for a moment after its join; one that stays runs into the time
    // limit.
    while (entriesIn("/proc/self/task") > threads)
        std::this_thread::yield();

    EXPECT_FALSE(Tool::libraryIsLoaded());
    loadAndCaptureOnce();
}

} // namespace
