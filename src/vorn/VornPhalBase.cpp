#include "vorn/VornPhalBase.h"

#include "base/Log.h"
#include "vorn/VornPhalVC.h"

#include <new>

NSVornPhal::VornPhalBase* NSVornPhal::VornPhalBase::createInstance(unsigned int type)
{
    const vorn::Log log{"VornPhalBase", __func__};
    if (type != 0) {
        VORN_LOGE(log, "VornPhalEng not implemented yet\n");
        return nullptr;
    }
    VORN_LOGD(log, "createInstance : VornPhalPure\n");
    return new (std::nothrow) VornPhalVC;
}
