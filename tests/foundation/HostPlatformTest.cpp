// The library's own tests rely on the host platform to be strict; these show that it is.
#include "support/HostTest.h"
#include "support/VirtualSlot.h"

#include <platform/Ion.h>
#include <platform/PipeManager.h>
#include <platform/SensorHal.h>

#include <sys/mman.h>

using namespace NSCam;
using namespace NSCam::camsys::pipemgr;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

constexpr uint32_t kBeyond = 2;

/// A running pipe on the first sensor, and one mapped ION buffer that suits it.
class HostPipe : public HostTest {
protected:
    void SetUp() override
    {
        IHalSensorList::get()->scanSensors();
        hal = IHalSensorList::get()->createSensor("test", 1, &index);
        hal->sensorPowerOn("test", 1, &index);

        const auto manager = IPipeMgr::getInstance(1);
        const auto requested = manager->getDeploymentFactory()->createCamsysDeployment();
        const auto resolved = manager->getDeploymentFactory()->createCamsysDeployment();
        const auto pipeline = requested->getPipelineDeployment(0);
        info.sensorMode = info.word16 = info.word52 = 1;
        SensorStaticData data;
        IHalSensorList::get()->getSensorStaticData(sensor.device, &data);
        info.fps = data.scenario(kScenarioFullSize).frameRate / 10;
        std::vector<StreamInfo> streams(1);
        streams[0].portId = kPortImgo;
        streams[0].size = info.size = {sensor.width, sensor.height};
        streams[0].imageFormat = 0x2201;
        streams[0].pool.count = 3;
        const uint32_t option = 2;
        pipeline->setSensorConfig(&info);
        pipeline->setStreams(&streams);
        pipeline->setOption(&option);
        manager->buildDeployment(requested, resolved);
        streams = resolved->getPipelineDeployment(0)->getStreams();
        size = streams.at(0).sizeImage;
        pipeline->setStreams(&streams);
        license = manager->acquireRequestLicense();
        manager->configure(requested, license);
        pipe = manager->getSensorPipeMgr()->createSensorPipe(info);
        ASSERT_TRUE(pipe);
        pipe->start();

        client = qe_ion_open("test");
        request.data.resize(1);
        request.data[0].portId = kPortImgo;
        ASSERT_EQ(ion_alloc(client, size, 0, 0x400, 0, &handle), 0);
        ASSERT_EQ(ion_share(client, handle, &request.data[0].memID), 0);
        memory = static_cast<uint8_t*>(
            ion_mmap(client, nullptr, size, PROT_READ, MAP_SHARED, request.data[0].memID, 0));
    }

    void TearDown() override
    {
        pipe.reset();
        license.reset();
        IPipeMgr::getInstance(1)->getSensorPipeMgr()->releaseSensorPipe(&index);
        hal->sensorPowerOff("test", 1, &index);
        hal->releaseSensor("test");
        if (memory)
            freeBuffer();
        ion_close(client);
    }

    void freeBuffer()
    {
        ion_munmap(client, std::exchange(memory, nullptr), size);
        ion_share_close(client, request.data[0].memID);
        ion_free(client, handle);
    }

    std::vector<uint8_t> frame() const { return {memory + 24, memory + size}; }

    const host::Sensor sensor = smallPhone().sensors[0];
    const uint32_t index = 0;
    PipeSensorInfo info;
    IHalSensor* hal = nullptr;
    LicenseHolder license;
    std::shared_ptr<ISensorPipe> pipe;
    uint64_t word = 0;
    SofEvent event;
    FrameRequest request;
    int client = -1;
    ion_user_handle_t handle = 0;
    size_t size = 0;
    uint8_t* memory = nullptr;
};

TEST_F(HostPipe, FrameArrivesInTheIonBufferAndIsTornWhenQueuedAgain)
{
    EXPECT_LT(pipe->deque(request), 0) << "nothing is queued";

    ASSERT_EQ(pipe->enque(request, license), 0);
    ASSERT_EQ(pipe->deque(request), 0);
    EXPECT_EQ(frame(), host::renderFrame(sensor, 1));
    // Pixels 4 to 7 lie in the white bar: 920, four times over in 40 little-endian bits.
    EXPECT_THAT(std::vector(memory + 29, memory + 34), ElementsAre(0x98, 0x63, 0x8E, 0x39, 0xE6));

    ASSERT_EQ(pipe->waitSof(word, event), kSofReceived);
    ASSERT_EQ(pipe->enque(request, event.license), 0);
    EXPECT_EQ(frame().at(0), 2);
    EXPECT_EQ(frame().at(host::strideOf(sensor) * (sensor.height - 1)), 1);
}

TEST_F(HostPipe, EachLicenceServesOneRequestOfItsOwnFrame)
{
    EXPECT_NE(pipe->enque(request, nullptr), 0);
    ASSERT_EQ(pipe->enque(request, license), 0);
    ASSERT_EQ(pipe->deque(request), 0);
    EXPECT_NE(pipe->enque(request, license), 0) << "spent";
    ASSERT_EQ(pipe->waitSof(word, event), kSofReceived);
    EXPECT_NE(pipe->enque(request, license), 0) << "an older frame's";
    EXPECT_THAT(host::takeMisuse(),
                testing::AllOf(testing::SizeIs(3), testing::Each(HasSubstr("licence"))));

    // A start of frame that never came brings no licence, and the pipe merely refuses.
    host::fail(host::Call::WaitSof);
    SofEvent lost;
    EXPECT_EQ(pipe->waitSof(word, lost), 0u);
    EXPECT_NE(pipe->enque(request, lost.license), 0);
    EXPECT_NE(pipe->enque(request, event.license), 0) << "overtaken by the lost frame";
    EXPECT_THAT(host::takeMisuse(), ElementsAre(HasSubstr("licence")));
}

/// The same pipe on a phone that keeps time.
class PacedPipe : public HostPipe {
protected:
    void SetUp() override
    {
        host::Phone phone = smallPhone();
        phone.paced = true;
        phone.sensors[0].framesPerSecond = kFramesPerSecond;
        usePhone(phone);
        begin = std::chrono::steady_clock::now();
        HostPipe::SetUp();
    }

    static constexpr uint32_t kFramesPerSecond = 5;
    std::chrono::steady_clock::time_point begin;
};

TEST_F(PacedPipe, FrameIsHandedOverOnlyOnceItIsOver)
{
    ASSERT_EQ(pipe->enque(request, license), 0);
    ASSERT_EQ(pipe->deque(request), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds{1} / kFramesPerSecond);
}

TEST_F(HostPipe, MisuseIsReported)
{
    ASSERT_EQ(pipe->enque(request, license), 0);
    freeBuffer();
    ion_share_close(client, request.data[0].memID);

    EXPECT_THAT(host::takeMisuse(), ElementsAre(HasSubstr("running pipe"), HasSubstr("not open")));
}

TEST_F(HostPipe, ValuesThatThePhoneFixesAreCheckedWhereTheyArrive)
{
    const auto pipeline = IPipeMgr::getInstance(1)
                              ->getDeploymentFactory()
                              ->createCamsysDeployment()
                              ->getPipelineDeployment(0);
    PipeSensorInfo inTenths = info;
    inTenths.fps *= 10;
    std::vector<StreamInfo> streams(1);
    streams[0].imageFormat = 0x2201;
    streams[0].pool.count = 1;
    uint32_t checksum = 0;
    const auto address = reinterpret_cast<uintptr_t>(&checksum);
    const int share = request.data[0].memID;

    const struct {
        const char* misuse;
        std::function<bool()> refused;
    } cases[] = {
        {"sensor list", [] { return IHalSensorList::get()->getSensorDevIdx(2) == 0; }},
        {"sensor list", [] { return IHalSensorList::get()->getSensorType(2) == 0; }},
        {"sensor list", [] { return !IHalSensorList::get()->createSensor("test", 1, &kBeyond); }},
        {"sensor device",
         [&] {
             return hal->sendSensorCmd(0, SENSOR_CMD_GET_TEST_PATTERN_CHECKSUM_VALUE, address, 0,
                                       0) != 0;
         }},
        {"sensor record", [&] { return pipeline->setSensorConfig(&inTenths), true; }},
        {"stream", [&] { return pipeline->setStreams(&streams), true; }},
        {"ION client",
         [&] { return !ion_mmap(share, nullptr, size, PROT_READ, MAP_SHARED, share, 0); }},
        {"ION client", [&] { return ion_munmap(0, memory, size) < 0; }},
        {"ION client", [&] { return ion_share_close(-1, share) < 0; }},
    };
    for (const auto& [misuse, refused] : cases) {
        EXPECT_TRUE(refused()) << misuse;
        EXPECT_THAT(host::takeMisuse(), ElementsAre(HasSubstr(misuse)));
    }
}

TEST(PlatformDeclarations, OperationsKeepTheirSlots)
{
    using List = IHalSensorList;
    EXPECT_THAT((std::array{slotOf(&List::getSensorCount), slotOf(&List::getSensorName),
                            slotOf(&List::getSensorType), slotOf(&List::getSensorDevIdx),
                            slotOf(&List::getSensorStaticData), slotOf(&List::scanSensors),
                            slotOf(&List::createSensor)}),
                ElementsAre(4, 6, 7, 9, 11, 12, 14));
    EXPECT_THAT(
        (std::array{slotOf(&IHalSensor::releaseSensor), slotOf(&IHalSensor::sensorPowerOn),
                    slotOf(&IHalSensor::sensorPowerOff), slotOf(&IHalSensor::sendSensorCmd)}),
        ElementsAre(2, 3, 4, 6));
    EXPECT_THAT((std::array{slotOf(&IPipeMgr::acquireRequestLicense), slotOf(&IPipeMgr::afterEnque),
                            slotOf(&IPipeMgr::afterPreviewStop), slotOf(&IPipeMgr::buildDeployment),
                            slotOf(&IPipeMgr::configure), slotOf(&IPipeMgr::getDeploymentFactory),
                            slotOf(&IPipeMgr::getSensorPipeMgr)}),
                ElementsAre(2, 4, 5, 9, 10, 11, 12));
    using Pipeline = IPipelineDeployment;
    EXPECT_THAT((std::array{slotOf(&Pipeline::getStreams), slotOf(&Pipeline::setSensorConfig),
                            slotOf(&Pipeline::setStreams), slotOf(&Pipeline::setOption)}),
                ElementsAre(4, 9, 10, 11));
    EXPECT_THAT((std::array{slotOf(&ISensorPipe::start), slotOf(&ISensorPipe::stop),
                            slotOf(&ISensorPipe::enque), slotOf(&ISensorPipe::deque),
                            slotOf(&ISensorPipe::waitSof)}),
                ElementsAre(8, 9, 11, 12, 13));
}

} // namespace
