// Forces threads into a chosen order, so that a race happens every time instead of once in a while.
// The library's debug lines serve as the points at which a thread can be caught. A test whose line
// never comes fails, so that a renamed line cannot leave its race unprovoked and the test green.
#pragma once

#include <sys/types.h>

#include <functional>
#include <future>
#include <string>

/// Runs the action on whichever thread first logs exactly this debug line. One of this and
/// holdThread() can be in force at a time; call either before the kit starts its thread. The test
/// fails at its end if the line has not come by then. Since the test may be blocked on the action,
/// a line that is overdue by far fails it at once and ends the test program.
void atLine(const std::string& line, std::function<void()> action);

/// Holds the thread that logs `line` until another has logged `until`. The test fails at its end if
/// either line has not come by then, and at once if `until` keeps a thread waiting for longer than
/// any passing test does; that thread then goes on.
void holdThread(const std::string& line, const std::string& until);

/// Returns once the thread sleeps in the kernel, or is gone.
void waitUntilBlocked(pid_t thread);

/// Makes a call on a second thread, and returns once that has either finished or blocked.
std::future<uint32_t> runUntilBlocked(std::function<uint32_t()> call);
