// The controller's state machine, and the admission of previews and captures.
#include "vorn/VornMain.h"

#include "vorn/StateRules.h"

#include <chrono>

namespace NSVORN {
namespace {

constexpr vorn::StateRule<vornMainState_e> kStateRules[] = {
    {VORN_MAIN_NONE, "VORN_MAIN_NONE", {VORN_MAIN_INIT, VORN_MAIN_UNINIT}},
    {VORN_MAIN_INIT, "VORN_MAIN_INIT", {VORN_MAIN_IDLE}},
    {VORN_MAIN_IDLE,
     "VORN_MAIN_IDLE",
     {VORN_MAIN_IDLE, VORN_MAIN_PREVIEW, VORN_MAIN_CAPTURE, VORN_MAIN_UNINIT}},
    {VORN_MAIN_PREVIEW, "VORN_MAIN_PREVIEW", {VORN_MAIN_IDLE, VORN_MAIN_PREVIEW}},
    {VORN_MAIN_CAPTURE, "VORN_MAIN_CAPTURE", {VORN_MAIN_IDLE}},
    {VORN_MAIN_ERROR, "VORN_MAIN_ERROR", {VORN_MAIN_IDLE, VORN_MAIN_UNINIT}},
};

constexpr std::chrono::microseconds kCaptureEndPoll{200};

uint32_t admitDuringPreview(const vorn::Log& log, vornMainState_e next)
{
    if (next == VORN_MAIN_CAPTURE) {
        VORN_LOGD(log, "OK for Capture");
        return VORN_RET_OK;
    }
    if (next == VORN_MAIN_PREVIEW) {
        VORN_LOGD(log, "Already preview");
        return VORN_RET_REDUNDANT;
    }
    VORN_LOGE(log, "VORN_MAIN_PREVIEW wrong state(0x%x)", next);
    return VORN_RET_INVALID;
}

} // namespace

void VornMain::vornMainSetState(vornMainState_e next)
{
    const std::lock_guard lock{mStateMutex};
    vorn::changeState({kTag, __func__}, mState, next, kStateRules, VORN_MAIN_ERROR);
}

vornMainState_e VornMain::vornMainGetState()
{
    const std::lock_guard lock{mStateMutex};
    return mState;
}

void VornMain::forceState(vornMainState_e state)
{
    const std::lock_guard lock{mStateMutex};
    mState = state;
}

uint32_t VornMain::stateMgr(vornMainState_e next)
{
    const Log log{kTag, __func__};
    const vornMainState_e current = vornMainGetState();
    VORN_LOGD(log, "curtState(0x%x),nextState(0x%x)", current, next);

    uint32_t result = VORN_RET_INVALID;
    if (current == VORN_MAIN_IDLE)
        result = VORN_RET_OK;
    else if (current == VORN_MAIN_PREVIEW)
        result = admitDuringPreview(log, next);
    else if (current == VORN_MAIN_CAPTURE)
        result = admitDuringCapture(log, next);
    else
        VORN_LOGE(log, "wrong state(0x%x)", next);
    VORN_LOGD(log, "-");
    return result;
}

uint32_t VornMain::admitDuringCapture(const Log& log, vornMainState_e next)
{
    if (next == VORN_MAIN_CAPTURE) {
        VORN_LOGD(log, "Already capture");
        return VORN_RET_REDUNDANT;
    }
    if (next != VORN_MAIN_PREVIEW) {
        VORN_LOGE(log, "VORN_MAIN_CAPTURE wrong state(0x%x)", next);
        return VORN_RET_INVALID;
    }
    // The callback would be waiting for itself.
    if (refuseInCallback(log))
        return VORN_RET_INVALID;

    // Reached only by a caller that asks stateMgr() itself while another thread captures, or that
    // set VORN_MAIN_CAPTURE itself. The kit's own preview start queues on mOperationMutex behind a
    // capture, and so finds it over.
    VORN_LOGD(log, "Capturing");
    while (vornMainGetState() == VORN_MAIN_CAPTURE)
        std::this_thread::sleep_for(kCaptureEndPoll);
    VORN_LOGD(log, "Capture done");
    return VORN_RET_OK;
}

std::optional<uint32_t> VornMain::refusalOf(const Log& log, vornMainState_e next)
{
    const uint32_t answer = stateMgr(next);
    if (answer == VORN_RET_OK)
        return std::nullopt;
    if (answer == VORN_RET_REDUNDANT) {
        VORN_LOGD(log, "warning: redundent command. protect!!");
        return VORN_RET_OK;
    }
    VORN_LOGE(log, "stateMgr fail(0x%x)", answer);
    return answer;
}

bool VornMain::refuseInCallback(const Log& log) const
{
    if (mCallbackThread.load() != std::this_thread::get_id())
        return false;
    VORN_LOGE(log, "not allowed in the capture callback");
    return true;
}

} // namespace NSVORN
