#include "support/Scheduling.h"

#include <host/Control.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A passing test waits for a line far less, even emulated or under a sanitizer.
constexpr std::chrono::seconds kWaitLimit{10};

/// A debug line that a test waits for, and whether it has come.
struct Awaited {
    Awaited(std::string line, std::optional<Clock::time_point> giveUp)
        : text{std::move(line)}, deadline{giveUp}
    {
    }

    const std::string text;
    /// For a line that the test itself may be blocked on: when to stop waiting for it.
    const std::optional<Clock::time_point> deadline;
    std::atomic<bool> seen = false;
};

/// The lines that the running test awaits. A hook may arm another line on the kit's thread.
class AwaitedLines {
public:
    AwaitedLines()
    {
        std::thread{[this] { watch(); }}.detach();
    }

    std::shared_ptr<Awaited> add(const std::string& text, bool mayBlock)
    {
        auto line = std::make_shared<Awaited>(
            text, mayBlock ? std::optional{Clock::now() + kWaitLimit} : std::nullopt);
        const std::lock_guard lock{mMutex};
        mLines.push_back(line);
        mChanged.notify_one();
        return line;
    }

    /// Fails the test for each line that has not come, and forgets them all.
    void endTest()
    {
        const std::lock_guard lock{mMutex};
        for (const auto& line : mLines) {
            if (!line->seen)
                ADD_FAILURE() << "The debug line \"" << line->text << "\" never came";
        }
        mLines.clear();
    }

private:
    // The test may be blocked until the action runs, and would hang; so it ends the program, with
    // the failure that names the line.
    [[noreturn]] void watch()
    {
        std::unique_lock lock{mMutex};
        for (;;) {
            std::optional<Clock::time_point> next;
            for (const auto& line : mLines) {
                if (line->seen || !line->deadline)
                    continue;
                if (*line->deadline <= Clock::now()) {
                    ADD_FAILURE() << "The debug line \"" << line->text << "\" did not come within "
                                  << kWaitLimit.count() << " s";
                    std::fflush(stdout);
                    std::_Exit(EXIT_FAILURE);
                }
                next = std::min(next.value_or(*line->deadline), *line->deadline);
            }
            if (next)
                mChanged.wait_until(lock, *next);
            else
                mChanged.wait(lock);
        }
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::shared_ptr<Awaited>> mLines;
};

/// Hands the end of each test to the awaited lines.
class TestEnd : public testing::EmptyTestEventListener {
public:
    explicit TestEnd(AwaitedLines& lines) : mLines{lines} {}

private:
    // The test's result is still open here, and its printer has yet to report it.
    void OnTestEnd(const testing::TestInfo&) override { mLines.endTest(); }

    AwaitedLines& mLines;
};

std::shared_ptr<Awaited> awaitLine(const std::string& text, bool mayBlock)
{
    // Set up by the first test that needs it, after GoogleTest has set up its own listeners. It is
    // never destroyed, because its watch never ends; GoogleTest owns the listener.
    static AwaitedLines* const lines = [] {
        auto* awaited = new AwaitedLines;
        testing::UnitTest::GetInstance()->listeners().Append(new TestEnd{*awaited});
        return awaited;
    }();
    return lines->add(text, mayBlock);
}

} // namespace

void atLine(const std::string& line, std::function<void()> action)
{
    host::enableDebugLines();
    host::onLogLine([awaited = awaitLine(line, true), action](const host::LogLine& logged) {
        if (logged.text == awaited->text && !awaited->seen.exchange(true))
            action();
    });
}

void holdThread(const std::string& line, const std::string& until)
{
    host::enableDebugLines();
    host::onLogLine([held = awaitLine(line, false),
                     open = awaitLine(until, false)](const host::LogLine& logged) {
        if (logged.text == open->text)
            open->seen = true;
        if (logged.text != held->text)
            return;
        held->seen = true;
        const auto deadline = Clock::now() + kWaitLimit;
        while (!open->seen) {
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "Held at \"" << held->text << "\" for " << kWaitLimit.count()
                              << " s, and \"" << open->text << "\" never came";
                // Lets every later one pass at once: the test has failed, and must not hang.
                open->seen = true;
                return;
            }
            std::this_thread::yield();
        }
    });
}

void waitUntilBlocked(pid_t thread)
{
    // A thread can sleep for a moment on its way, so only many sightings in a row count.
    for (int sightings = 0; sightings < 100; std::this_thread::yield()) {
        std::ifstream file{"/proc/self/task/" + std::to_string(thread) + "/stat"};
        std::string status;
        if (!std::getline(file, status))
            return;
        sightings = status.at(status.rfind(')') + 2) == 'S' ? sightings + 1 : 0;
    }
}

std::future<uint32_t> runUntilBlocked(std::function<uint32_t()> call)
{
    const auto thread = std::make_shared<std::promise<pid_t>>();
    std::future<pid_t> started = thread->get_future();
    auto result = std::async(std::launch::async, [=] {
        thread->set_value(gettid());
        return call();
    });
    waitUntilBlocked(started.get());
    return result;
}
