// The running kit: its own cost for a preview frame, and the time that a capture takes.
#include "Bar.h"

#include <host/Control.h>
#include <vorn/VornIF.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/// The default panel's window, at two bytes a pixel.
constexpr size_t kDisplayBytes = 720 * 1280 * 2;

template <typename Input>
uint32_t send(uint32_t code, Input input)
{
    return g_pVornBaseObj->sendcommand(code, reinterpret_cast<uint8_t*>(&input), sizeof input,
                                       nullptr, 0, nullptr);
}

uint32_t framesShown()
{
    uint32_t count = 0;
    g_pVornBaseObj->getFrameCnt(count);
    return count;
}

/// A kit whose preview is past its first frames, for as long as the object lives.
struct RunningPreview {
    explicit RunningPreview(const host::Phone& phone)
    {
        host::reset(phone);
        running = HUX_Open() && HUX_Init() &&
                  send(VORN_CMD_PREVIEW_START, VORN_PRV_START_PARAM{}) == VORN_RET_OK &&
                  host::waitForCalls(host::Call::Deque, 4);
    }
    ~RunningPreview() { delete g_pVornBaseObj; }

    bool running;
};

void previewFrame(benchmark::State& state)
{
    host::Phone phone;
    phone.sensors[0].width = phone.sensors[0].height = 16;
    phone.paced = false;
    const RunningPreview preview{phone};
    if (!preview.running)
        return state.SkipWithError("no preview");

    // Averaged over many frames, so that the measuring does not disturb them.
    for (auto _ : state) {
        const uint32_t first = framesShown();
        const Clock::time_point begin = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds{30});
        const uint32_t frames = framesShown() - first;
        state.SetIterationTime(std::chrono::duration<double>{Clock::now() - begin}.count() /
                               frames);
    }
}

// Copies to two buffers in turn, as the kit must.
void fillAndCopy(benchmark::State& state)
{
    std::vector<uint8_t> display(kDisplayBytes, 1);
    std::vector<uint8_t> surfaces(2 * kDisplayBytes, 1);
    size_t turn = 0;
    for (auto _ : state) {
        std::memset(display.data(), 0xFF, kDisplayBytes);
        benchmark::DoNotOptimize(display.data());
        std::memcpy(&surfaces[turn++ % 2 * kDisplayBytes], display.data(), kDisplayBytes);
        benchmark::DoNotOptimize(surfaces.data());
        benchmark::ClobberMemory();
    }
}

Clock::time_point g_callbackTime;

// The command comes just after a frame has begun, which is the worst moment for it.
void commandToCallback(benchmark::State& state)
{
    VORN_CAPTURE_PARAM input{};
    input.mode = 1;
    input.format = VORN_CAP_PURE_RAW10;
    input.callback = [](void*) { g_callbackTime = Clock::now(); };

    for (auto _ : state) {
        const RunningPreview preview{host::Phone{}};
        const Clock::time_point begin = Clock::now();
        if (!preview.running || send(VORN_CMD_CAPTURE, input) != VORN_RET_OK) {
            state.SkipWithError("no capture");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>{g_callbackTime - begin}.count());
    }
}

void framePeriod(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(1.0 / host::Sensor{}.framesPerSecond);
}

const bench::Bar kFrame{"PreviewFrame", bench::SelfTimed{previewFrame}, fillAndCopy, 1.2};
const bench::Bar kCapture{"CaptureInFramePeriods", bench::SelfTimed{commandToCallback},
                          bench::SelfTimed{framePeriod}, 4};

} // namespace
