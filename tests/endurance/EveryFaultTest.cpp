// Repeats a whole run, failing each of its platform, file and thread calls in turn.
#include "base/Properties.h"
#include "support/HostTest.h"
#include "support/Tool.h"

using host::Call;
using host::Held;
using host::IonMode;

namespace {

// The frame thread makes the same five to nine calls for every frame, for as long as it is left to.
// Failing this many of them goes round the ring of buffers and beyond.
constexpr unsigned kFrameThreadCalls = 40;
constexpr unsigned kFramesPerRun = 8;

/// What the platform still holds because it refused to let go of it.
Held leftOverAfter(Call refused, const Held& actual)
{
    switch (refused) {
    case Call::IonFree:
        return {.handles = 1};
    case Call::IonMunmap:
        return {.buffers = 1, .mappings = 1};
    case Call::Munmap: // The mapping keeps its ION buffer alive, unless it is the display's.
        return {.buffers = std::min(actual.buffers, 1), .mappings = 1};
    case Call::PowerOff:
        return {.poweredSensors = 1};
    default:
        return {};
    }
}

class EveryFault : public HostTest,
                   protected Tool,
                   public testing::WithParamInterface<std::tuple<IonMode, bool>> {
protected:
    void freshPhone()
    {
        host::Phone phone = smallPhone();
        phone.ionMode = std::get<IonMode>(GetParam());
        usePhone(phone);
        host::setProperty(vorn::kOverlayDisableProperty, std::get<bool>(GetParam()));
        host::setProperty(vorn::kDumpProperty, static_cast<int>(vorn::DumpMode::Capture));
    }

    /// Like a tool that looks at no result, it makes every call whatever came of the last.
    Capture wholeRun()
    {
        HUX_Open();
        HUX_Init();
        if (start() == VORN_RET_OK) {
            EXPECT_TRUE(waitForFrames(kFramesPerRun));
        }
        const Capture shot = capture();
        VORN_PRV_START_PARAM withOption{};
        withOption.sensorOpt = 1;
        start(withOption);
        stop();
        EXPECT_EQ(HUX_DeInit(), 1);
        EXPECT_EQ(HUX_Close(), 1);
        delete controller();
        return shot;
    }

    /// False when the run has fewer calls than that.
    bool survivesFault(host::Thread thread, unsigned nth)
    {
        freshPhone();
        host::failAnyCall(thread, nth);
        const Capture shot = wholeRun();
        if (host::failedCalls().empty())
            return false;
        const Call failed = host::failedCalls()[0];
        SCOPED_TRACE(testing::Message()
                     << "call " << nth << " of thread " << static_cast<int>(thread)
                     << ", a host::Call " << static_cast<int>(failed));

        if (shot.result == VORN_RET_OK) {
            EXPECT_TRUE(isWholeFrame(shot, sensor));
        } else {
            EXPECT_EQ(shot.callbacks, 0);
        }
        const Held leftOver = leftOverAfter(failed, host::held());
        EXPECT_EQ(host::held(), leftOver);

        EXPECT_TRUE(isWholeFrame(wholeRun(), sensor)) << "in the clean run afterwards";
        EXPECT_THAT(host::takeMisuse(), testing::IsEmpty());
        expectLeftOver(leftOver);
        return true;
    }

    const host::Sensor sensor = smallPhone().sensors[0];
};

TEST_P(EveryFault, NothingHangsTearsOrLeaks)
{
    unsigned callerCalls = 0;
    while (!HasFailure() && survivesFault(host::Thread::Caller, callerCalls + 1))
        ++callerCalls;
    for (unsigned nth = 1; nth <= kFrameThreadCalls && !HasFailure(); ++nth)
        EXPECT_TRUE(survivesFault(host::Thread::Spawned, nth));

    // Each of the run's 22 buffers takes at least six calls.
    EXPECT_GT(callerCalls, 22u * 6);
    std::printf("failure points: %u\n", callerCalls + kFrameThreadCalls);
}

INSTANTIATE_TEST_SUITE_P(Endurance, EveryFault,
                         testing::Combine(testing::Values(IonMode::Legacy, IonMode::Standard),
                                          testing::Bool()),
                         [](const auto& test) {
                             const bool legacy = std::get<IonMode>(test.param) == IonMode::Legacy;
                             return std::string{legacy ? "Legacy" : "Standard"} +
                                    (std::get<bool>(test.param) ? "Mapped" : "Overlay");
                         });

} // namespace
