/*
 * Sets up the simulated phone and reports what was done to it. reset() replaces the whole state;
 * fault orders then join a list that Machine::fails() works through, while the remaining functions
 * copy results out or wait for them. Functions that touch the state hold its lock through a local
 * Machine, and the values they return are copies that need no lock.
 */
#include "Machine.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <utility>

namespace host {
namespace {

// Only a test that has already failed ever waits this long.
constexpr std::chrono::seconds kWaitLimit{30};

} // namespace

// Mappings and descriptors are released with the bare system calls, not through Machine, so that
// this clean-up neither counts as a call nor meets an injected fault.
void reset(const Phone& phone)
{
    const Machine machine;
    for (const auto& [address, mapping] : machine->mappings)
        munmap(address, mapping.length);
    for (const auto& [fd, descriptor] : machine->descriptors)
        close(fd);
    for (const std::string& variable : machine->propertyVariables)
        unsetenv(variable.c_str());
    // Buffers account for themselves as they go, so they must go before the accounts do.
    machine->mappings.clear();
    machine->descriptors.clear();
    machine->handles.clear();

    *machine.operator->() = State{};
    machine->phone = phone;
    machine->observed = true;
    resetLoggerWords();
}

void stallFrames(bool stalled)
{
    const Machine machine;
    machine->stalled = stalled;
    machine.notify();
}

// `nth` counts from 1, starting at the next matching call. fail(call, 3, 2) stores 2 calls to skip
// and 2 to fail, so the third and fourth from now fail and the fifth goes through.
void fail(Call call, unsigned nth, unsigned times)
{
    const Machine machine;
    machine->faults.push_back({call, std::nullopt, nth - 1, times});
}

void failAnyCall(Thread thread, unsigned nth)
{
    const Machine machine;
    machine->faults.push_back({std::nullopt, thread, nth - 1, 1});
}

std::vector<Call> failedCalls()
{
    const Machine machine;
    return machine->failedCalls;
}

unsigned callCount(Call call)
{
    const Machine machine;
    return machine->callCounts[static_cast<size_t>(call)];
}

// Earlier calls do not count towards `more`. The caller must not already hold a Machine: the wait
// gives up one level of the recursive lock, so the threads it waits for would stay shut out.
bool waitForCalls(Call call, unsigned more)
{
    Machine machine;
    const unsigned target = callCount(call) + more;
    return machine.waitFor(kWaitLimit, [&] { return callCount(call) >= target; });
}

Held held()
{
    const Machine machine;
    Held result = machine->held;
    result.descriptors = static_cast<int>(machine->descriptors.size());
    result.mappings = static_cast<int>(machine->mappings.size());
    return result;
}

std::ostream& operator<<(std::ostream& out, const Held& held)
{
    return out << "{buffers " << held.buffers << ", handles " << held.handles << ", descriptors "
               << held.descriptors << ", mappings " << held.mappings << ", files " << held.files
               << ", threads " << held.threads << ", sensors " << held.sensors << ", powered "
               << held.poweredSensors << ", pipes " << held.pipes << ", pipe claims "
               << held.pipeClaims << ", licences " << held.licenses << "}";
}

std::vector<std::string> takeMisuse()
{
    const Machine machine;
    return std::exchange(machine->misuse, {});
}

NSCam::camsys::pipemgr::PipeSensorInfo lastPipeSensor()
{
    const Machine machine;
    return machine->lastPipeSensor;
}

uint32_t lastFrameNumber()
{
    const Machine machine;
    return machine->lastFrameNumber;
}

unsigned framesHandedOver()
{
    const Machine machine;
    return machine->framesHandedOver;
}

// `count` is a total since reset(), not an increase as in waitForCalls().
bool waitForFramesDealtWith(unsigned count)
{
    Machine machine;
    return machine.waitFor(kWaitLimit, [&] { return machine->framesDealtWith >= count; });
}

} // namespace host
