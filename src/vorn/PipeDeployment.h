// The deployment request that the controller has resolved and the driver has configured.
#pragma once

#include <platform/PipeManager.h>

namespace vorn {

namespace pipemgr = NSCam::camsys::pipemgr;

/// Null when the platform has none to give.
std::shared_ptr<pipemgr::IPipeMgr> pipeManager();

/// A deployment of one pipeline with these streams, or null when the platform withholds any piece
/// of it. The platform is given the addresses of `sensor` and `streams`: they must outlive it.
std::shared_ptr<pipemgr::ICamsysDeployment>
requestDeployment(pipemgr::IDeploymentFactory* factory, const pipemgr::PipeSensorInfo& sensor,
                  const std::vector<pipemgr::StreamInfo>& streams);

} // namespace vorn
