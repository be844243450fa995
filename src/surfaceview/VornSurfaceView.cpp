// The surface factory, and the surface that draws nothing.
#include "surfaceview/VornSurfaceView.h"

#include "base/Log.h"
#include "surfaceview/fakeSurfaceView.h"
#include "surfaceview/surfaceView.h"

#include <new>

using vorn::Log;

namespace NSVORN {
namespace {

constexpr const char* kTag = "VornSurfaceView";

constexpr unsigned kFakePanelWidth = 480;
constexpr unsigned kFakePanelHeight = 640;
constexpr unsigned kFakeLayerCount = 4;

} // namespace

VornSurfaceView* VornSurfaceView::createInstance(int type)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "createInstance");
    if (type != 0) {
        VORN_LOGD(log, "use fakeSurfaceView");
        return new (std::nothrow) fakeSurfaceView;
    }
    return new (std::nothrow) surfaceView;
}

VornSurfaceView::~VornSurfaceView() = default;

uint32_t fakeSurfaceView::getSurfaceInfo(unsigned& width, unsigned& height, unsigned& orientation)
{
    const Log log{kTag, __func__};
    VORN_LOGD(log, "[%s]+", log.function());
    width = kFakePanelWidth;
    height = kFakePanelHeight;
    orientation = 0;
    return VORN_RET_OK;
}

uint32_t fakeSurfaceView::getNumLayer(unsigned& count)
{
    count = kFakeLayerCount;
    return VORN_RET_OK;
}

} // namespace NSVORN
