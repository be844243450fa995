#include "support/Scheduling.h"

#include <host/Control.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A passing test holds a thread for far less, even emulated or under a sanitizer.
constexpr std::chrono::seconds kHoldLimit{10};

/// A debug line that a test waits for, and whether it has come.
struct Awaited {
    explicit Awaited(std::string line) : text{std::move(line)} {}

    const std::string text;
    std::atomic<bool> seen = false;
};

/// Fails a test that ends before a line it awaits. A hook may arm another line on the kit's thread.
class AwaitedLines : public testing::EmptyTestEventListener {
public:
    std::shared_ptr<Awaited> add(const std::string& text)
    {
        auto line = std::make_shared<Awaited>(text);
        const std::lock_guard lock{mMutex};
        mLines.push_back(line);
        return line;
    }

private:
    // The test's result is still open here, and its printer has yet to report it.
    void OnTestEnd(const testing::TestInfo&) override
    {
        std::vector<std::shared_ptr<Awaited>> lines;
        {
            const std::lock_guard lock{mMutex};
            lines.swap(mLines);
        }
        for (const auto& line : lines) {
            if (!line->seen)
                ADD_FAILURE() << "The debug line \"" << line->text << "\" never came";
        }
    }

    std::mutex mMutex;
    std::vector<std::shared_ptr<Awaited>> mLines;
};

std::shared_ptr<Awaited> awaitLine(const std::string& text)
{
    // Installed by the first test that needs it, after GoogleTest has set up its own listeners.
    static AwaitedLines* const lines = [] {
        auto* listener = new AwaitedLines; // GoogleTest owns it from here on.
        testing::UnitTest::GetInstance()->listeners().Append(listener);
        return listener;
    }();
    return lines->add(text);
}

} // namespace

void atLine(const std::string& line, std::function<void()> action)
{
    host::enableDebugLines();
    host::onLogLine([awaited = awaitLine(line), action](const host::LogLine& logged) {
        if (logged.text == awaited->text && !awaited->seen.exchange(true))
            action();
    });
}

void holdThread(const std::string& line, const std::string& until)
{
    host::enableDebugLines();
    host::onLogLine([held = awaitLine(line), open = awaitLine(until)](const host::LogLine& logged) {
        if (logged.text == open->text)
            open->seen = true;
        if (logged.text != held->text)
            return;
        held->seen = true;
        const auto deadline = std::chrono::steady_clock::now() + kHoldLimit;
        while (!open->seen) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "Held at \"" << held->text << "\" for " << kHoldLimit.count()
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
