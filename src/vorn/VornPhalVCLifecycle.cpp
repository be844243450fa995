// The driver's state machine, its thread and the semaphore handshake with it.
#include "vorn/VornPhalVC.h"

#include "base/Properties.h"
#include "base/ScopeExit.h"
#include "vorn/StateRules.h"

#include <platform/System.h>

#include <semaphore.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

namespace NSVornPhal {

constinit std::atomic<int32_t> g_vornPhalVCDebug = 0;

namespace {

constexpr vorn::StateRule<vornPhalState_enum> kStateRules[] = {
    {VORN_PHAL_NONE, "VORN_PHAL_NONE", {VORN_PHAL_INIT, VORN_PHAL_UNINIT}},
    {VORN_PHAL_INIT, "VORN_PHAL_INIT", {VORN_PHAL_IDLE}},
    {VORN_PHAL_IDLE,
     "VORN_PHAL_IDLE",
     {VORN_PHAL_IDLE, VORN_PHAL_PREVIEW, VORN_PHAL_CAPTURE, VORN_PHAL_UNINIT}},
    {VORN_PHAL_PREVIEW,
     "VORN_PHAL_PREVIEW",
     {VORN_PHAL_IDLE, VORN_PHAL_PREVIEW, VORN_PHAL_PRE_CAPTURE, VORN_PHAL_PREVIEW_STOP}},
    {VORN_PHAL_PRE_CAPTURE, "VORN_PHAL_PRE_CAPTURE", {VORN_PHAL_PREVIEW_STOP}},
    {VORN_PHAL_CAPTURE, "VORN_PHAL_CAPTURE", {VORN_PHAL_IDLE}},
    {VORN_PHAL_PREVIEW_STOP, "VORN_PHAL_PREVIEW_STOP", {VORN_PHAL_IDLE}},
    {VORN_PHAL_ERROR, "VORN_PHAL_ERROR", {VORN_PHAL_IDLE, VORN_PHAL_UNINIT}},
};

/// The driver that owns the one thread and the three semaphores, from its init to its uninit.
constinit std::atomic<VornPhalVC*> g_pVornPhalObj = nullptr;

sem_t g_SemMainHigh;     ///< Wakes the thread, for a preview or to end.
sem_t g_SemMainHighBack; ///< The thread has finished a preview.
sem_t g_SemMainHighEnd;  ///< The thread is ending.

constexpr sem_t* kSemaphores[] = {&g_SemMainHigh, &g_SemMainHighBack, &g_SemMainHighEnd};

void waitFor(sem_t& semaphore)
{
    // A signal that the tool handles interrupts the wait, but is no post.
    while (sem_wait(&semaphore) != 0 && errno == EINTR) {
    }
}

void giveUpSemaphores()
{
    for (sem_t* semaphore : kSemaphores)
        sem_destroy(semaphore);
    g_pVornPhalObj = nullptr;
}

void setUpThisThread(const vorn::Log& log)
{
    // Nothing relies on getting this priority.
    constexpr int kPriority = -2;

    prctl(PR_SET_NAME, "vornPhalProcLoop", 0, 0, 0);
    int policy = 0;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &policy, &parameters);
    parameters.sched_priority = kPriority;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &parameters);
    pthread_getschedparam(pthread_self(), &policy, &parameters);
    VORN_LOGD(log, "policy:(expect, result)=(%d, %d), priority:(expect, result)=(%d, %d), tid=%d",
              SCHED_OTHER, policy, kPriority, parameters.sched_priority, gettid());
}

bool succeeded(const vorn::Log& log, const char* call, int error)
{
    if (error != 0)
        VORN_LOGE(log, "%s fail: %d", call, error);
    return error == 0;
}

} // namespace

VornPhalVC::~VornPhalVC()
{
    if (mThread)
        vornPhalUninit();
}

void VornPhalVC::destroyInstance()
{
    delete this;
}

void VornPhalVC::vornPhalSetState(vornPhalState_enum next)
{
    const std::lock_guard lock{mStateMutex};
    vorn::changeState({kTag, __func__}, mState, next, kStateRules, VORN_PHAL_ERROR);
}

vornPhalState_enum VornPhalVC::vornPhalGetState()
{
    const std::lock_guard lock{mStateMutex};
    return mState;
}

void VornPhalVC::forceState(vornPhalState_enum state)
{
    const std::lock_guard lock{mStateMutex};
    mState = state;
}

uint32_t VornPhalVC::vornPhalInit()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    if (VornPhalVC* nobody = nullptr; !g_pVornPhalObj.compare_exchange_strong(nobody, this)) {
        VORN_LOGE(log, "vornPhalProcLoop is already running");
        return VORN_RET_FAIL;
    }
    forceState(VORN_PHAL_INIT);

    g_vornPhalVCDebug = vorn::readProperty(vorn::kDebugProperty);
    VORN_LOGD(log, "g_vornPhalVCDebug(%d)", g_vornPhalVCDebug.load());

    for (sem_t* semaphore : kSemaphores)
        sem_init(semaphore, 0, 0);
    if (!createThread(log)) {
        forceState(VORN_PHAL_NONE);
        giveUpSemaphores();
        return VORN_RET_FAIL;
    }

    vornPhalSetState(VORN_PHAL_IDLE);
    VORN_LOGD(log, "-");
    return VORN_RET_OK;
}

bool VornPhalVC::createThread(const Log& log)
{
    pthread_attr_t attributes;
    if (!succeeded(log, "pthread_attr_init", sys::pthread_attr_init(&attributes)))
        return false;
    const vorn::ScopeExit destroyAttributes{
        [&] { succeeded(log, "pthread_attr_destroy", sys::pthread_attr_destroy(&attributes)); }};

    // Joinable: only a join proves that the thread has left this library's code.
    if (!succeeded(log, "pthread_attr_setdetachstate",
                   sys::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE)))
        return false;
    pthread_t thread;
    if (!succeeded(log, "pthread_create",
                   sys::pthread_create(&thread, &attributes, vornPhalProcLoop, nullptr)))
        return false;
    mThread = thread;
    return true;
}

void* VornPhalVC::vornPhalProcLoop(void*)
{
    const Log log{kTag, __func__};
    setUpThisThread(log);

    VornPhalVC& driver = *g_pVornPhalObj;
    for (;;) {
        VORN_LOGD(log, "Wait semMainHigh");
        waitFor(g_SemMainHigh);
        VORN_LOGD(log, "Got semMainHigh");

        const vornPhalState_enum state = driver.vornPhalGetState();
        if (state == VORN_PHAL_UNINIT && !driver.mFrameLoopStarted)
            break;

        // A capture or a stop can overtake the start that caused this wake-up. Whatever the state
        // is by now, that start's stop will wait for the answer.
        if (state == VORN_PHAL_PREVIEW || state == VORN_PHAL_PRE_CAPTURE ||
            state == VORN_PHAL_PREVIEW_STOP)
            driver.vornPhalPreviewProc();
        else if (state == VORN_PHAL_CAPTURE)
            driver.vornPhalCaptureProc();
        else
            VORN_LOGD(log, "T.B.D");
        sem_post(&g_SemMainHighBack);
    }

    sem_post(&g_SemMainHighEnd);
    VORN_LOGD(log, "-");
    return nullptr;
}

void VornPhalVC::beginFrameLoop()
{
    mReadyForCap = 0;
    mFrameLoopStarted = true;
    vornPhalSetState(VORN_PHAL_PREVIEW);
    sem_post(&g_SemMainHigh);
}

void VornPhalVC::awaitFrameLoopEnd(const Log& log)
{
    VORN_LOGD(log, "Wait g_SemMainHighBack");
    waitFor(g_SemMainHighBack);
    VORN_LOGD(log, "Got g_SemMainHighBack");
    mFrameLoopStarted = false;
    mReadyForCap = 0;
}

uint32_t VornPhalVC::vornPhalUninit()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    const vornPhalState_enum state = vornPhalGetState();
    VORN_LOGD(log, "eState(0x%x)", state);
    if (!mThread) {
        vornPhalSetState(VORN_PHAL_NONE);
        return VORN_RET_OK;
    }

    uint32_t result = VORN_RET_OK;
    if (mFrameLoopStarted || (state != VORN_PHAL_IDLE && state != VORN_PHAL_ERROR))
        result = returnToIdle(log, state);
    endThread(log);
    dropPlatformObjects();
    forceState(VORN_PHAL_NONE);
    VORN_LOGD(log, "-");
    return result;
}

uint32_t VornPhalVC::returnToIdle(const Log& log, vornPhalState_enum state)
{
    VORN_LOGD(log, "Camera is not in the idle state");
    uint32_t result = VORN_RET_OK;
    if (!hasPreviewBit(state) && hasCaptureBit(state)) {
        result = vornPhalCaptureStop();
        if (result != VORN_RET_OK)
            VORN_LOGE(log, "vornPhalCaptureStop fail(0x%x)", result);
    }
    // A capture request leaves the loop running, and only a preview stop ends it.
    if (hasPreviewBit(state) || mFrameLoopStarted) {
        result = vornPhalPreviewStop();
        if (result != VORN_RET_OK)
            VORN_LOGE(log, "vornPhalPreviewStop fail(0x%x)", result);
    }
    // Nobody else is going to finish what is left, so there is nothing to wait for.
    forceState(VORN_PHAL_IDLE);
    VORN_LOGD(log, "Now camera is in the idle state");
    return result;
}

void VornPhalVC::endThread(const Log& log)
{
    vornPhalSetState(VORN_PHAL_UNINIT);
    VORN_LOGD(log, "post g_SemMainHigh");
    sem_post(&g_SemMainHigh);
    VORN_LOGD(log, "wait for g_SemMainHighEnd");
    waitFor(g_SemMainHighEnd);
    VORN_LOGD(log, "got g_SemMainHighEnd");

    sys::pthread_join(*mThread, nullptr);
    mThread.reset();
    giveUpSemaphores();
}

uint32_t VornPhalVC::vornPhal3ASetParam(int32_t devID, uint8_t)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "devID(%d)", devID);
    return VORN_RET_OK;
}

void VornPhalVC::doNotifyCb(int32_t msgType, int32_t ext1, int32_t, int32_t)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "_msgType(%d),_ext1(%d)", msgType, ext1);
}

} // namespace NSVornPhal
