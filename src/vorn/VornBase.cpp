#include <vorn/VornBase.h>

#include "base/Log.h"
#include "vorn/VornMain.h"

#include <new>

NSVORN::VornBase* NSVORN::VornBase::createInstance(_VORN_BYPASS_FLAG flag)
{
    const vorn::Log log{"VornBase", __func__};
    VORN_LOGD(log, "createInstance");
    return new (std::nothrow) VornMain{flag};
}
