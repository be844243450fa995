#include "support/Scheduling.h"

#include <host/Control.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

void atLine(const std::string& line, std::function<void()> action)
{
    host::enableDebugLines();
    host::onLogLine([=, done = std::make_shared<std::atomic<bool>>()](const host::LogLine& logged) {
        if (logged.text == line && !done->exchange(true))
            action();
    });
}

void holdThread(const std::string& line, const std::string& until)
{
    host::enableDebugLines();
    host::onLogLine([=, open = std::make_shared<std::atomic<bool>>()](const host::LogLine& logged) {
        if (logged.text == until)
            *open = true;
        while (logged.text == line && !*open)
            std::this_thread::yield();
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
