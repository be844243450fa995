#pragma once

#include <host/Phone.h>
#include <vorn/VornIF.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

/// How a capture command went, with a copy of what its callback received.
struct Capture {
    uint32_t result = VORN_RET_OK;
    int callbacks = 0;
    VornCaptureRecord record{};
    std::vector<uint8_t> image;
};

/// Whether the callback came once, with one of the sensor's frames and only zeros after it.
testing::AssertionResult isWholeFrame(const Capture& capture, const host::Sensor& sensor);

/// Plays the factory tool: loads libvorn.so and calls it. Commands return their own code.
class Tool {
public:
    Tool();
    ~Tool();
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    static bool libraryIsLoaded();

    NSVORN::VornBase* controller() const { return *mController; }

    /// Closes the kit if it is open, and deletes its controller.
    void closeAndDelete() const;

    uint32_t send(uint32_t code) const;
    uint32_t send(uint32_t code, uint32_t word) const;
    uint32_t query(uint32_t code) const;
    uint32_t framesShown() const;

    uint32_t start(VORN_PRV_START_PARAM input = {}) const;
    uint32_t startDryRun() const;
    uint32_t stop() const { return send(VORN_CMD_PREVIEW_STOP); }

    struct CaptureOptions {
        uint32_t format = VORN_CAP_PURE_RAW10;
        uint32_t mode = 1;
        std::function<void()> inCallback = nullptr;
    };
    Capture capture(const CaptureOptions& options) const;
    Capture capture() const { return capture(CaptureOptions{}); }

    // These stand in for the functions of the same names.
    decltype(&::HUX_Open) HUX_Open = nullptr;
    decltype(&::HUX_OpenBypass) HUX_OpenBypass = nullptr;
    decltype(&::HUX_Init) HUX_Init = nullptr;
    decltype(&::HUX_IOControl) HUX_IOControl = nullptr;
    decltype(&::HUX_DeInit) HUX_DeInit = nullptr;
    decltype(&::HUX_Close) HUX_Close = nullptr;

private:
    template <typename Input>
    uint32_t sendRecord(uint32_t code, Input input) const;

    void* mLibrary;
    NSVORN::VornBase** mController = nullptr;
};

/// Waits until the running preview has dealt with at least this many further frames: frames that
/// the pipe hands to the kit from now on, after each of which the kit has come back to the pipe, by
/// which time its callback has had the frame. False if they do not come.
[[nodiscard]] bool waitForFrames(unsigned count);
