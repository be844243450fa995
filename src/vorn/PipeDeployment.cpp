#include "vorn/PipeDeployment.h"

namespace vorn {
namespace {

constexpr uint32_t kPipeManagerInstance = 1;
constexpr uint32_t kDeploymentOption = 2;

} // namespace

std::shared_ptr<pipemgr::IPipeMgr> pipeManager()
{
    return pipemgr::IPipeMgr::getInstance(kPipeManagerInstance);
}

std::shared_ptr<pipemgr::ICamsysDeployment>
requestDeployment(pipemgr::IDeploymentFactory* factory, const pipemgr::PipeSensorInfo& sensor,
                  const std::vector<pipemgr::StreamInfo>& streams)
{
    auto deployment = factory ? factory->createCamsysDeployment() : nullptr;
    const auto pipeline = deployment ? deployment->getPipelineDeployment(sensor.id) : nullptr;
    if (!pipeline)
        return nullptr;
    pipeline->setSensorConfig(&sensor);
    pipeline->setStreams(&streams);
    pipeline->setOption(&kDeploymentOption);
    return deployment;
}

} // namespace vorn
