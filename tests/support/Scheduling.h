// Forces threads into a chosen order, so that a race happens every time instead of once in a while.
// The library's debug lines serve as the points at which a thread can be caught.
#pragma once

#include <sys/types.h>

#include <functional>
#include <future>
#include <string>

/// Runs the action on whichever thread first logs exactly this debug line. One of this and
/// holdThread() can be in force at a time; call either before the kit starts its thread.
void atLine(const std::string& line, std::function<void()> action);

/// Holds the thread that logs `line` until another has logged `until`.
void holdThread(const std::string& line, const std::string& until);

/// Returns once the thread sleeps in the kernel, or is gone.
void waitUntilBlocked(pid_t thread);

/// Makes a call on a second thread, and returns once that has either finished or blocked.
std::future<uint32_t> runUntilBlocked(std::function<uint32_t()> call);
