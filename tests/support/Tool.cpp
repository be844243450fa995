#include "support/Tool.h"

#include <host/Control.h>

#include <dlfcn.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

struct PendingCapture {
    Capture capture;
    const std::function<void()>& inCallback;
};

thread_local PendingCapture* tPending = nullptr;

void onCapture(void* pointer)
{
    PendingCapture& pending = *tPending;
    const auto& record = *static_cast<const VornCaptureRecord*>(pointer);
    ++pending.capture.callbacks;
    pending.capture.record = record;
    // First, so that anything it does to the image shows.
    if (pending.inCallback)
        pending.inCallback();

    const auto* image = reinterpret_cast<const uint8_t*>(record.raw.bufAddr);
    const bool isYuv = record.raw.capType == VORN_CAP_YUV;
    pending.capture.image.assign(image, image + (isYuv ? record.yuv.imgSize : record.raw.imgSize));
}

template <typename Pointer>
void find(void* library, const char* name, Pointer& pointer)
{
    pointer = reinterpret_cast<Pointer>(dlsym(library, name));
    if (!pointer)
        throw std::runtime_error{std::string{name} + " is not exported"};
}

} // namespace

testing::AssertionResult isWholeFrame(const Capture& capture, const host::Sensor& sensor)
{
    if (capture.callbacks != 1 || capture.image.empty()) {
        return testing::AssertionFailure() << capture.callbacks << " callbacks, result "
                                           << capture.result << ", no image or too many";
    }
    std::vector<uint8_t> expected = host::renderFrame(sensor, capture.image[0]);
    if (capture.image.size() < expected.size())
        return testing::AssertionFailure() << "only " << capture.image.size() << " bytes";
    expected.resize(capture.image.size());

    const auto wrong = std::mismatch(expected.begin(), expected.end(), capture.image.begin());
    if (wrong.first == expected.end())
        return testing::AssertionSuccess();
    const size_t offset = wrong.first - expected.begin();
    return testing::AssertionFailure() << "line " << offset / host::strideOf(sensor) << ", byte "
                                       << offset % host::strideOf(sensor) << " is "
                                       << +*wrong.second << ", not " << +*wrong.first;
}

Tool::Tool() : mLibrary{dlopen(VORN_LIBRARY_PATH, RTLD_NOW)}
{
    if (!mLibrary)
        throw std::runtime_error{dlerror()};
    find(mLibrary, "HUX_Open", HUX_Open);
    find(mLibrary, "_Z14HUX_OpenBypassN6NSVORN17_VORN_BYPASS_FLAGE", HUX_OpenBypass);
    find(mLibrary, "HUX_Init", HUX_Init);
    find(mLibrary, "HUX_IOControl", HUX_IOControl);
    find(mLibrary, "HUX_DeInit", HUX_DeInit);
    find(mLibrary, "HUX_Close", HUX_Close);
    find(mLibrary, "g_pVornBaseObj", mController);
}

Tool::~Tool()
{
    closeAndDelete();
    dlclose(mLibrary);
}

bool Tool::libraryIsLoaded()
{
    void* library = dlopen(VORN_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (library)
        dlclose(library);
    return library != nullptr;
}

void Tool::closeAndDelete() const
{
    if (!controller())
        return;
    HUX_Close();
    delete controller();
}

template <typename Input>
uint32_t Tool::sendRecord(uint32_t code, Input input) const
{
    return controller()->sendcommand(code, reinterpret_cast<uint8_t*>(&input), sizeof input,
                                     nullptr, 0, nullptr);
}

uint32_t Tool::send(uint32_t code) const
{
    return controller()->sendcommand(code, nullptr, 0, nullptr, 0, nullptr);
}

uint32_t Tool::send(uint32_t code, uint32_t word) const
{
    return sendRecord(code, word);
}

uint32_t Tool::query(uint32_t code) const
{
    uint32_t word = 0xDEADBEEF;
    HUX_IOCONTROL_PARAM param{nullptr, reinterpret_cast<uint8_t*>(&word), 0, sizeof word, nullptr};
    EXPECT_EQ(HUX_IOControl(code, &param), 1);
    return word;
}

uint32_t Tool::framesShown() const
{
    uint32_t count = 0;
    controller()->getFrameCnt(count);
    return count;
}

uint32_t Tool::start(VORN_PRV_START_PARAM input) const
{
    return sendRecord(VORN_CMD_PREVIEW_START, input);
}

uint32_t Tool::startDryRun() const
{
    VORN_PRV_START_PARAM input{};
    input.opType = 5;
    return start(input);
}

Capture Tool::capture(const CaptureOptions& options) const
{
    VORN_CAPTURE_PARAM input{};
    input.mode = options.mode;
    input.format = options.format;
    input.callback = onCapture;

    PendingCapture pending{{}, options.inCallback};
    PendingCapture* outer = std::exchange(tPending, &pending);
    pending.capture.result = sendRecord(VORN_CMD_CAPTURE, input);
    tPending = outer;
    return pending.capture;
}

bool waitForFrames(unsigned count)
{
    // A frame that is with the kit now may be half dealt with already, so it does not count.
    return host::waitForFramesDealtWith(host::framesHandedOver() + count);
}
