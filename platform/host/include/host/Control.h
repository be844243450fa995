// Lets tests and benchmarks steer and observe the host platform. libvorn never includes this.
// Everything but reset() may be called from any thread at any time, also from a hook.
#pragma once

#include <host/Phone.h>
#include <platform/Display.h>
#include <platform/PipeManager.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace host {

/// Starts afresh as the given phone, dropping faults, hooks, properties and all that was recorded
/// or still held. From now on log lines are recorded instead of printed.
void reset(const Phone& phone = {});

/// Sets a system property until the next reset(). Unlike setenv(), safe while frames run.
void setProperty(const char* key, int value);

/// While set, the sensor is silent: the pipe's waits run into their time-out.
void stallFrames(bool stalled);

// ---- Calls and faults

/// The platform calls that can be made to fail.
enum class Call {
    // clang-format off
    Open, Close, Ioctl, Mmap, Munmap,
    FileOpen, FileWrite, FileFlush, FileSync, FileClose,
    ThreadAttrInit, ThreadAttrSet, ThreadCreate, ThreadAttrDestroy,
    IonOpen, IonClose, IonAlloc, IonImport, IonFree, IonShare, IonShareClose, IonMmap, IonMunmap,
    IonCustom, IonHeapCount, IonHeaps, IonAllocFd,
    ScanSensors, CreateSensor, PowerOn, PowerOff, SensorCommand,
    GetPipeMgr, GetFactory, CreateDeployment, GetPipeline, BuildDeployment, Configure,
    AcquireLicense, GetSensorPipeMgr, CreatePipe, PipeStart, PipeStop, Enque, Deque, WaitSof,
    AfterEnque, AfterPreviewStop,
    Count
    // clang-format on
};

inline constexpr unsigned kAlways = ~0u;

/// Makes the nth call of this kind from now fail, and `times` in a row. As on a real system, a
/// failed close still closes, a failed write is a short one, and a refused unmap, free, power-off
/// or pipe stop leaves the thing held. A pipe whose start reports failure streams all the same.
void fail(Call call, unsigned nth = 1, unsigned times = 1);

/// Spawned threads are those started through sys::pthread_create.
enum class Thread { Caller, Spawned };

/// Makes the nth call of any kind from now fail, counting on one sort of thread only.
void failAnyCall(Thread thread, unsigned nth);

/// The calls that were made to fail, in order.
std::vector<Call> failedCalls();

unsigned callCount(Call call);

/// Waits until this call has been made `more` further times. False if that takes absurdly long.
[[nodiscard]] bool waitForCalls(Call call, unsigned more);

// ---- What is held, and what went wrong

struct Held {
    int buffers = 0;
    int handles = 0; ///< References to ION handles, also those abandoned by closing the client.
    int descriptors = 0;
    int mappings = 0;
    int files = 0;
    int threads = 0; ///< Created and not joined.
    int sensors = 0;
    int poweredSensors = 0;
    int pipes = 0;
    int pipeClaims = 0; ///< Pipes created and not released to their manager.
    int licenses = 0;

    bool operator==(const Held&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Held& held);

Held held();

/// Reports of what real hardware would punish, such as a double close, and forgets them.
std::vector<std::string> takeMisuse();

// ---- The log

struct LogLine {
    enum class Output { Android, LoggerObject };

    Output output;
    uint32_t level;  ///< Android priority or logger level.
    uint32_t module; ///< 0 for the Android log.
    std::string tag;
    std::string text;
};

/// The most recent lines, oldest first.
std::vector<LogLine> logLines();
void clearLog();

/// Opens the logger's detail gate. The first call must come before another thread may log.
void enableDebugLines();

/// Runs on the logging thread after each line. It may block, to hold that thread at a known point.
void onLogLine(std::function<void(const LogLine&)> hook);

// ---- What the devices were sent

struct DisplayRequest {
    unsigned long number;
    vornOvlLayer_s layer;     ///< For the two layer requests.
    fb_var_screeninfo screen; ///< For FBIOPUT_VSCREENINFO.
};

/// The most recent requests that the display accepted, oldest first, and forgets them.
std::vector<DisplayRequest> takeDisplayRequests();

/// The display's memory, which holds junk at first. Valid until the next reset().
std::span<uint8_t> frameBufferMemory();

struct IonBufferInfo {
    size_t size;
    unsigned flags;
    uint64_t deviceAddress; ///< 0 until the buffer is configured.
    uint32_t security;
    uint32_t coherence;
    unsigned flushes;
    unsigned invalidations;
};

/// What ION knows of the buffer behind a share descriptor.
IonBufferInfo ionBuffer(int shareFd);

/// What the most recent sensor pipe was created from.
NSCam::camsys::pipemgr::PipeSensorInfo lastPipeSensor();

/// The number of the frame that was dequeued last. Frames count from 1.
uint32_t lastFrameNumber();

/// The frames that pipes have handed over since reset().
unsigned framesHandedOver();

/// Waits until the caller has come back to the pipe after each of the first `count` frames handed
/// over since reset(), and so has done with them. False if that takes absurdly long.
[[nodiscard]] bool waitForFramesDealtWith(unsigned count);

} // namespace host
