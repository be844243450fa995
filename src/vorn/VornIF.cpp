// The front end: the six entry points, and whether the kit is open.
#include <vorn/VornIF.h>

#include "base/Log.h"
#include "vorn/CommandLayout.h"
#include "vorn/FrontEnd.h"

#include <mutex>

using NSVORN::VornBase;
using vorn::Log;

VornBase* g_pVornBaseObj = nullptr;

namespace {

constexpr const char* kTag = "VORN_IF";

/// Three more than the controller knows; it ignores those.
constexpr uint32_t kAcceptedCodeCount = 15;

// Guards the mark and g_pVornBaseObj. It is never held while the controller works, since a capture
// callback may call back in.
constinit std::mutex g_frontEndMutex;
bool g_vornOpened = false;

/// Null while the kit is closed.
VornBase* openController()
{
    const std::lock_guard lock{g_frontEndMutex};
    return g_vornOpened ? g_pVornBaseObj : nullptr;
}

VornBase* enter(const Log& log)
{
    VORN_LOGD(log, "+");
    VornBase* controller = openController();
    if (!controller)
        VORN_LOGE(log, "VORN device is not opened");
    return controller;
}

int32_t succeed(const Log& log)
{
    VORN_LOGD(log, "-");
    return 1;
}

int32_t openKit(const Log& log, NSVORN::_VORN_BYPASS_FLAG flag)
{
    VORN_LOGD(log, "+");
    const std::lock_guard lock{g_frontEndMutex};
    if (g_vornOpened) {
        VORN_LOGE(log, "VORN device already opened");
        return 0;
    }
    VornBase* controller = VornBase::createInstance(flag);
    if (!controller) {
        VORN_LOGE(log, "Can not create VornBase obj");
        return 0;
    }
    g_pVornBaseObj = controller;
    g_vornOpened = true;
    return succeed(log);
}

bool shutDown(const Log& log, VornBase& controller)
{
    const uint32_t result = controller.uninit();
    if (result != VORN_RET_OK)
        VORN_LOGE(log, "Fail to disable VORN CamCtrl  err(0x%x)", result);
    return result == VORN_RET_OK;
}

} // namespace

void vorn::leaveFrontEnd(const VornBase* controller)
{
    const std::lock_guard lock{g_frontEndMutex};
    if (g_pVornBaseObj == controller) {
        g_pVornBaseObj = nullptr;
        g_vornOpened = false;
    }
}

int32_t HUX_Open()
{
    return openKit({kTag, __func__}, NSVORN::VORN_BYPASS_NONE);
}

int32_t HUX_OpenBypass(NSVORN::_VORN_BYPASS_FLAG flag)
{
    return openKit({kTag, __func__}, flag);
}

int32_t HUX_Close()
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "+");
    VornBase* controller = openController();
    if (!controller) {
        VORN_LOGE(log, "Vorn device is not opened");
        return 0;
    }
    if (controller->vornMainGetState() != NSVORN::VORN_MAIN_NONE && !shutDown(log, *controller))
        return 0;
    controller->destroyInstance();

    // Another thread may have closed and reopened meanwhile.
    const std::lock_guard lock{g_frontEndMutex};
    if (g_pVornBaseObj == controller)
        g_vornOpened = false;
    return succeed(log);
}

int32_t HUX_Init()
{
    const Log log{kTag, __func__};
    VornBase* controller = enter(log);
    if (!controller)
        return 0;
    if (controller->init() != VORN_RET_OK) {
        VORN_LOGE(log, "Fail to init VornKLRCtrl");
        return 0;
    }
    return succeed(log);
}

int32_t HUX_DeInit()
{
    const Log log{kTag, __func__};
    VornBase* controller = enter(log);
    return controller && shutDown(log, *controller) ? succeed(log) : 0;
}

int32_t HUX_IOControl(uint32_t code, HUX_IOCONTROL_PARAM* param)
{
    const Log log{kTag, __func__};
    VornBase* controller = enter(log);
    if (!controller)
        return 0;

    VORN_LOGD(log, "Reveive IOControl Code:0x%x", code);
    if (code - VORN_CMD_PREVIEW_START >= kAcceptedCodeCount) {
        VORN_LOGD(log, "[%s] Can't interpret VRON cmd\n", log.function());
        return 0;
    }
    if (!param) {
        VORN_LOGE(log, "param is NULL");
        return 0;
    }
    if (vorn::checkCommandBuffers(log, code, {param->pInBuf, param->inLen},
                                  {param->pOutBuf, param->outLen}) != VORN_RET_OK)
        return 0;

    VORN_LOGD(log, "VORN_COMMAND");
    controller->sendcommand(code, param->pInBuf, param->inLen, param->pOutBuf, param->outLen,
                            param->pRealOutLen);
    return succeed(log);
}
