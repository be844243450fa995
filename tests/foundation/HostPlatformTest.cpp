// The library's own tests rely on the host platform to be strict; these show that it is.
#include "support/HostTest.h"
#include "support/VirtualSlot.h"

#include <platform/Display.h>
#include <platform/Ion.h>
#include <platform/PipeManager.h>
#include <platform/SensorHal.h>
#include <platform/System.h>

#include <fcntl.h>
#include <sys/mman.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

using namespace NSCam;
using namespace NSCam::camsys::pipemgr;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kBeyond = 2;
constexpr uint32_t kOtherSensor = 1;
constexpr uint32_t kFramesPerSecond = 10;
constexpr Clock::duration kPeriod = Clock::duration{std::chrono::seconds{1}} / kFramesPerSecond;

/// A running pipe on the first sensor, and one mapped ION buffer that suits it.
class HostPipe : public HostTest {
public:
    void SetUp() override
    {
        IHalSensorList::get()->scanSensors();
        hal = IHalSensorList::get()->createSensor("test", 1, &index);
        hal->sensorPowerOn("test", 1, &index);

        const auto manager = IPipeMgr::getInstance(1);
        requested = manager->getDeploymentFactory()->createCamsysDeployment();
        const auto resolved = manager->getDeploymentFactory()->createCamsysDeployment();
        const auto pipeline = requested->getPipelineDeployment(0);
        info.sensorMode = info.word16 = info.word52 = 1;
        SensorStaticData data;
        IHalSensorList::get()->getSensorStaticData(sensor.device, &data);
        info.fps = data.scenario(kScenarioFullSize).frameRate / 10;
        std::vector<StreamInfo> asked(1);
        asked[0].portId = kPortImgo;
        asked[0].size = info.size = {sensor.width, sensor.height};
        asked[0].imageFormat = 0x2201;
        asked[0].pool.count = 3;
        const uint32_t option = 2;
        pipeline->setSensorConfig(&info);
        pipeline->setStreams(&asked);
        pipeline->setOption(&option);
        manager->buildDeployment(requested, resolved);
        streams = resolved->getPipelineDeployment(0)->getStreams();
        size = streams.at(0).sizeImage;
        pipeline->setStreams(&streams);
        license = manager->acquireRequestLicense();
        manager->configure(requested, license);
        pipe = manager->getSensorPipeMgr()->createSensorPipe(info);
        ASSERT_TRUE(pipe);
        started = Clock::now();
        pipe->start();
        running = Clock::now();

        client = qe_ion_open("test");
        request.data.resize(1);
        request.data[0].portId = kPortImgo;
        ASSERT_EQ(ion_alloc(client, size, 0, 0x400, 0, &handle), 0);
        ASSERT_EQ(ion_share(client, handle, &request.data[0].memID), 0);
        memory = static_cast<uint8_t*>(
            ion_mmap(client, nullptr, size, PROT_READ, MAP_SHARED, share(), 0));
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
        ion_share_close(client, share());
        ion_free(client, handle);
    }

    int share() const { return request.data[0].memID; }
    std::vector<uint8_t> frame() const { return {memory + 24, memory + size}; }

    /// The earliest that the pipe's frame `number` can be over; the first is frame 0.
    Clock::time_point frameEnd(int number) const { return started + (number + 1) * kPeriod; }

    const host::Sensor sensor = smallPhone().sensors[0];
    const uint32_t index = 0;
    PipeSensorInfo info;
    std::vector<StreamInfo> streams; ///< As the deployment resolved them.
    IHalSensor* hal = nullptr;
    std::shared_ptr<ICamsysDeployment> requested;
    LicenseHolder license;
    std::shared_ptr<ISensorPipe> pipe;
    Clock::time_point started; ///< Just before the pipe's start.
    Clock::time_point running; ///< Just after it.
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

// ---- One row for each check of the host, in each place where it makes it

std::shared_ptr<IPipelineDeployment> freshPipeline()
{
    return IPipeMgr::getInstance(1)
        ->getDeploymentFactory()
        ->createCamsysDeployment()
        ->getPipelineDeployment(0);
}

using Spoil = void (*)(PipeSensorInfo&);

constexpr Spoil kWrongMode = [](PipeSensorInfo& info) { info.sensorMode = 0; };
constexpr Spoil kWrongWord16 = [](PipeSensorInfo& info) { info.word16 = 0; };
constexpr Spoil kListedValue = [](PipeSensorInfo& info) { info.values = {1}; };
constexpr Spoil kRateInTenths = [](PipeSensorInfo& info) { info.fps *= 10; };
constexpr Spoil kWrongWord52 = [](PipeSensorInfo& info) { info.word52 = 0; };
constexpr Spoil kWrongByte56 = [](PipeSensorInfo& info) { info.byte56 = 1; };

// These calls give no answer, and create the pipe all the same: only the report shows the fault.

bool configureSensor(const HostPipe& test, Spoil spoil)
{
    PipeSensorInfo info = test.info;
    spoil(info);
    freshPipeline()->setSensorConfig(&info);
    return false;
}

bool createPipe(const HostPipe& test, Spoil spoil)
{
    PipeSensorInfo info = test.info;
    spoil(info);
    const auto manager = IPipeMgr::getInstance(1)->getSensorPipeMgr();
    auto second = manager->createSensorPipe(info);
    if (!second)
        return true;
    second.reset();
    manager->releaseSensorPipe(&test.index);
    return false;
}

bool setStreams(const HostPipe& test, void (*spoil)(StreamInfo&))
{
    std::vector<StreamInfo> streams = test.streams;
    spoil(streams[0]);
    freshPipeline()->setStreams(&streams);
    return false;
}

bool lateForTheLatestStartOfFrame(HostPipe& test)
{
    // Late on purpose, so that two starts of frame pass unseen.
    std::this_thread::sleep_until(test.running + 2 * kPeriod + kPeriod / 2);
    return test.pipe->waitSof(test.word, test.event) == kSofReceived &&
           test.pipe->enque(test.request, test.event.license) == 0 &&
           test.pipe->deque(test.request) == 0 && Clock::now() >= test.frameEnd(2);
}

/// Makes a call with a second ION client, which holds none of the test's handles.
bool withAnotherClient(const std::function<int(int client)>& call)
{
    const int other = qe_ion_open("test");
    const bool refused = call(other) != 0;
    ion_close(other);
    return refused;
}

constexpr uint32_t kConfigureBuffer = 1;
constexpr uint32_t kConfigureRecordKind = 8;
constexpr uint32_t kCameraBufferModule = 0x2200;
constexpr uint32_t kLayer = 3;

vornOvlLayer_s overlayLayer(uint32_t enable, uint64_t address = 0)
{
    vornOvlLayer_s layer{};
    layer.layerId = kLayer;
    layer.layerEnable = enable;
    layer.bufPA = address;
    return layer;
}

/// Sends one layer, and makes it take effect. True if the display refused either request.
bool showLayer(int display, vornOvlLayer_s layer)
{
    return sys::ioctl(display, QELFB_SET_VIDEO_LAYERS, &layer) < 0 ||
           sys::ioctl(display, QELFB_TRIG_OVERLAY_OUT, nullptr) < 0;
}

/// Shows the test's buffer on an overlay layer, by the device address that configuring gives it,
/// then lets `hide` act on the display and frees the buffer. True if `hide` was refused.
bool freeShownBuffer(HostPipe& test, const std::function<bool(int display)>& hide)
{
    std::array<uint8_t, 128> record{};
    std::memcpy(record.data(), &kConfigureRecordKind, sizeof kConfigureRecordKind);
    std::memcpy(record.data() + 8, &test.handle, sizeof test.handle);
    std::memcpy(record.data() + 16, &kCameraBufferModule, sizeof kCameraBufferModule);
    EXPECT_EQ(ion_custom_ioctl(test.client, kConfigureBuffer, record.data()), 0);

    const int display = sys::open("/dev/graphics/fb0", O_RDWR);
    const uint64_t lastByte = host::ionBuffer(test.share()).deviceAddress + test.size - 1;
    EXPECT_FALSE(showLayer(display, overlayLayer(1, lastByte)));
    const bool refused = hide(display);
    test.freeBuffer();
    sys::close(display);
    return refused;
}

constexpr auto kHideLayer = [](int display) { return showLayer(display, overlayLayer(0)); };

struct Rule {
    const char* name;
    /// Makes the one call that breaks the rule. True when the host refused it or, for the pacing,
    /// held the frame or its start back until its time.
    std::function<bool(HostPipe&)> breakRule;
    bool refused;
    const char* misuse; ///< What the host reports, or null for nothing.
    bool paced = false;
};

void PrintTo(const Rule& rule, std::ostream* out)
{
    *out << rule.name;
}

constexpr const char* kWrongDescriptor = "an ION call on a closed or wrong descriptor";
constexpr const char* kNoClient = "with something other than an open ION client";
constexpr const char* kBeyondTheList = "with an index beyond the sensor list";
constexpr const char* kAnotherSensor = "power request for another sensor";
constexpr const char* kNotItsLicence = "enque with a licence that is not the one of its frame";
constexpr const char* kNotHeld = "use of an ION handle that is not held";
constexpr const char* kNoUsableBuffer = "enque of a request without a usable buffer";

constexpr const char* kMode = "sensor record whose sensor mode is not the full-size one";
constexpr const char* kWord16 = "sensor record whose word at 16 is not 1";
constexpr const char* kList = "sensor record whose list at 24 is not empty";
constexpr const char* kRate = "sensor record whose frame rate is not the full-size scenario's";
constexpr const char* kWord52 = "sensor record whose word at 52 is not 1";
constexpr const char* kByte56 = "sensor record whose byte at 56 is not 0";

const Rule kRules[] = {
    // The sensor record, where the kit configures the deployment and where it creates the pipe.
    {"SensorModeAtSetSensorConfig", [](auto& t) { return configureSensor(t, kWrongMode); }, false,
     kMode},
    {"WordAt16AtSetSensorConfig", [](auto& t) { return configureSensor(t, kWrongWord16); }, false,
     kWord16},
    {"ListAt24AtSetSensorConfig", [](auto& t) { return configureSensor(t, kListedValue); }, false,
     kList},
    {"FrameRateAtSetSensorConfig", [](auto& t) { return configureSensor(t, kRateInTenths); }, false,
     kRate},
    {"WordAt52AtSetSensorConfig", [](auto& t) { return configureSensor(t, kWrongWord52); }, false,
     kWord52},
    {"ByteAt56AtSetSensorConfig", [](auto& t) { return configureSensor(t, kWrongByte56); }, false,
     kByte56},
    {"SensorModeAtCreateSensorPipe", [](auto& t) { return createPipe(t, kWrongMode); }, false,
     kMode},
    {"WordAt16AtCreateSensorPipe", [](auto& t) { return createPipe(t, kWrongWord16); }, false,
     kWord16},
    {"ListAt24AtCreateSensorPipe", [](auto& t) { return createPipe(t, kListedValue); }, false,
     kList},
    {"FrameRateAtCreateSensorPipe", [](auto& t) { return createPipe(t, kRateInTenths); }, false,
     kRate},
    {"WordAt52AtCreateSensorPipe", [](auto& t) { return createPipe(t, kWrongWord52); }, false,
     kWord52},
    {"ByteAt56AtCreateSensorPipe", [](auto& t) { return createPipe(t, kWrongByte56); }, false,
     kByte56},

    // The stream.
    {"StreamPool",
     [](auto& t) { return setStreams(t, [](StreamInfo& stream) { stream.pool.count = 1; }); },
     false, "a stream whose pool is not the ring of three"},
    {"StreamFormat",
     [](auto& t) { return setStreams(t, [](StreamInfo& stream) { stream.imageFormat = 0x2202; }); },
     false, "a stream whose format is not the sensor's output"},

    // The sensor command's device, which must be a device bit.
    {"SensorCommandDevice",
     [](auto& t) {
         uint32_t checksum = 0;
         return t.hal->sendSensorCmd(0, SENSOR_CMD_GET_TEST_PATTERN_CHECKSUM_VALUE,
                                     reinterpret_cast<uintptr_t>(&checksum), 0, 0) != 0;
     },
     true, "sensor command for something that is not a sensor device"},

    // The ION client, here the share descriptor or "none", of each call that takes one.
    {"IonAllocClient",
     [](auto& t) {
         ion_user_handle_t other = 0;
         return ion_alloc(t.share(), t.size, 0, 0x400, 0, &other) != 0;
     },
     true, kWrongDescriptor},
    {"IonImportClient",
     [](auto& t) {
         ion_user_handle_t other = 0;
         return ion_import(t.share(), t.share(), &other) != 0;
     },
     true, kWrongDescriptor},
    {"IonFreeClient", [](auto& t) { return ion_free(t.share(), t.handle) != 0; }, true,
     kWrongDescriptor},
    {"IonShareClient",
     [](auto& t) {
         int other = -1;
         return ion_share(t.share(), t.handle, &other) != 0;
     },
     true, kWrongDescriptor},
    {"IonCustomIoctlClient",
     [](auto& t) {
         std::array<uint8_t, 128> record{};
         return ion_custom_ioctl(t.share(), 1, record.data()) != 0;
     },
     true, kWrongDescriptor},
    {"IonShareCloseClient", [](auto& t) { return ion_share_close(-1, t.share()) < 0; }, true,
     kNoClient},
    {"IonMmapClient",
     [](auto& t) {
         return !ion_mmap(t.share(), nullptr, t.size, PROT_READ, MAP_SHARED, t.share(), 0);
     },
     true, kNoClient},
    {"IonMunmapClient", [](auto& t) { return ion_munmap(0, t.memory, t.size) < 0; }, true,
     kNoClient},
    {"IonCloseClient",
     [](auto&) {
         const int closed = qe_ion_open("test");
         ion_close(closed);
         return ion_close(closed) < 0;
     },
     true, "close of a descriptor that is not open"},

    // The ION device, here the client, of each call that takes one.
    {"IonIsLegacyDevice", [](auto& t) { return ion_is_legacy(t.client) == 0; }, true,
     "ion_is_legacy on a closed or wrong descriptor"},
    {"IonQueryHeapCountDevice",
     [](auto& t) {
         int count = 0;
         return ion_query_heap_cnt(t.client, &count) < 0;
     },
     true, kWrongDescriptor},
    {"IonQueryHeapsDevice",
     [](auto& t) {
         std::array<ion_heap_data, 2> heaps{};
         return ion_query_get_heaps(t.client, heaps.size(), heaps.data()) < 0;
     },
     true, kWrongDescriptor},
    {"IonAllocFdDevice",
     [](auto& t) {
         int share = -1;
         return ion_alloc_fd(t.client, t.size, 0, 1u << 7, 0, &share) < 0;
     },
     true, kWrongDescriptor},

    // The sensor-list index of each call that takes one, and the count of those that take a list.
    {"GetSensorNameIndex",
     [](auto&) { return *IHalSensorList::get()->getSensorName(kBeyond) == '\0'; }, true,
     kBeyondTheList},
    {"GetSensorTypeIndex", [](auto&) { return IHalSensorList::get()->getSensorType(kBeyond) == 0; },
     true, kBeyondTheList},
    {"GetSensorDevIdxIndex",
     [](auto&) { return IHalSensorList::get()->getSensorDevIdx(kBeyond) == 0; }, true,
     kBeyondTheList},
    {"CreateSensorIndex",
     [](auto&) { return !IHalSensorList::get()->createSensor("test", 1, &kBeyond); }, true,
     kBeyondTheList},
    {"CreateSensorCount",
     [](auto&) {
         const uint32_t both[] = {0, kOtherSensor};
         IHalSensor* sensor = IHalSensorList::get()->createSensor("test", 2, both);
         if (!sensor)
             return true;
         sensor->releaseSensor("test");
         return false;
     },
     true, nullptr},
    {"PowerOnIndex", [](auto& t) { return !t.hal->sensorPowerOn("test", 1, &kOtherSensor); }, true,
     kAnotherSensor},
    {"PowerOffIndex", [](auto& t) { return !t.hal->sensorPowerOff("test", 1, &kOtherSensor); },
     true, kAnotherSensor},
    {"PowerOnCount",
     [](auto& t) {
         const uint32_t twice[] = {t.index, t.index};
         return !t.hal->sensorPowerOn("test", 2, twice);
     },
     true, kAnotherSensor},

    // The licence: each one serves one request of its own frame.
    {"EnqueWithoutTheDueLicence", [](auto& t) { return t.pipe->enque(t.request, nullptr) != 0; },
     true, kNotItsLicence},
    {"EnqueWithASpentLicence",
     [](auto& t) {
         return t.pipe->enque(t.request, t.license) == 0 && t.pipe->deque(t.request) == 0 &&
                t.pipe->enque(t.request, t.license) != 0;
     },
     true, kNotItsLicence},
    {"EnqueWithAnOlderFramesLicence",
     [](auto& t) {
         return t.pipe->waitSof(t.word, t.event) == kSofReceived &&
                t.pipe->enque(t.request, t.license) != 0;
     },
     true, kNotItsLicence},
    {"EnqueWhenNoLicenceIsDue",
     [](auto& t) {
         host::fail(host::Call::WaitSof);
         return t.pipe->waitSof(t.word, t.event) == 0 &&
                t.pipe->enque(t.request, t.event.license) != 0;
     },
     true, nullptr},
    {"EnqueWithALicenceOvertakenByALostStartOfFrame",
     [](auto& t) {
         host::fail(host::Call::WaitSof);
         return t.pipe->waitSof(t.word, t.event) == 0 && t.pipe->enque(t.request, t.license) != 0;
     },
     true, kNotItsLicence},
    {"ConfigureWithoutALicence",
     [](auto& t) {
         const DeploymentStatus status =
             IPipeMgr::getInstance(1)->configure(t.requested, LicenseHolder{});
         return status.empty() || status.begin()->second != 0;
     },
     true, nullptr},

    // The pacing, on a phone that keeps time.
    {"FrameIsHandedOverOnlyOnceItIsOver",
     [](auto& t) {
         return t.pipe->enque(t.request, t.license) == 0 && t.pipe->deque(t.request) == 0 &&
                Clock::now() >= t.frameEnd(0);
     },
     true, nullptr, true},
    {"StartOfFrameIsNotReportedBeforeItComes",
     [](auto& t) {
         return t.pipe->waitSof(t.word, t.event) == kSofReceived && Clock::now() >= t.frameEnd(0);
     },
     true, nullptr, true},
    {"LateCallerHearsOnlyTheLatestStartOfFrame", lateForTheLatestStartOfFrame, true, nullptr, true},

    // The handle, buffer or mapping that a call names.
    {"IonFreeHandleOfAnotherClient",
     [](auto& t) {
         return withAnotherClient([&](int other) { return ion_free(other, t.handle); });
     },
     true, kNotHeld},
    {"IonShareHandleOfAnotherClient",
     [](auto& t) {
         return withAnotherClient([&](int other) {
             int share = -1;
             return ion_share(other, t.handle, &share);
         });
     },
     true, kNotHeld},
    {"IonCustomIoctlHandleOfAnotherClient",
     [](auto& t) {
         return withAnotherClient([&](int other) {
             std::array<uint8_t, 128> record{};
             std::memcpy(record.data() + 8, &t.handle, sizeof t.handle);
             return ion_custom_ioctl(other, 1, record.data());
         });
     },
     true, kNotHeld},
    {"IonCustomIoctlRecord",
     [](auto& t) {
         std::array<uint8_t, 128> record{};
         std::memcpy(record.data() + 8, &t.handle, sizeof t.handle);
         return ion_custom_ioctl(t.client, 1, record.data()) != 0;
     },
     true, "malformed ION custom request"},
    {"IonImportShare",
     [](auto& t) {
         ion_user_handle_t other = 0;
         return ion_import(t.client, t.client, &other) != 0;
     },
     true, "ion_import on a closed or wrong descriptor"},
    {"IonMmapShare",
     [](auto& t) {
         return !ion_mmap(t.client, nullptr, t.size, PROT_READ, MAP_SHARED, t.client, 0);
     },
     true, "mmap on a closed or wrong descriptor"},
    {"IonMunmapRange", [](auto& t) { return ion_munmap(t.client, t.memory, t.size / 2) < 0; }, true,
     "munmap of a range that was not mapped like that"},
    {"EnqueForAnotherPort",
     [](auto& t) {
         FrameRequest other = t.request;
         other.data[0].portId = kPortImgo + 1;
         return t.pipe->enque(other, t.license) != 0;
     },
     true, kNoUsableBuffer},
    {"EnqueOfABufferSmallerThanTheFrame",
     [](auto& t) {
         ion_user_handle_t small = 0;
         FrameRequest other = t.request;
         EXPECT_EQ(ion_alloc(t.client, t.size - 1, 0, 0x400, 0, &small), 0);
         EXPECT_EQ(ion_share(t.client, small, &other.data[0].memID), 0);
         const bool refused = t.pipe->enque(other, t.license) != 0;
         ion_share_close(t.client, other.data[0].memID);
         ion_free(t.client, small);
         return refused;
     },
     true, kNoUsableBuffer},
    {"EnqueOfABufferThatThePipeHolds",
     [](auto& t) {
         return t.pipe->enque(t.request, t.license) == 0 &&
                t.pipe->waitSof(t.word, t.event) == kSofReceived &&
                t.pipe->enque(t.request, t.event.license) != 0;
     },
     true, kNoUsableBuffer},

    // The pipe and its claim.
    {"StopOfAPipeThatDoesNotRun",
     [](auto& t) { return t.pipe->stop(0) != 0 || t.pipe->stop(0) != 0; }, false,
     "stop of a pipe that does not run"},
    {"ReleaseOfAPipeThatIsNotHeld",
     [](auto& t) {
         const auto manager = IPipeMgr::getInstance(1)->getSensorPipeMgr();
         manager->releaseSensorPipe(&t.index);
         manager->releaseSensorPipe(&t.index);
         t.pipe = manager->createSensorPipe(t.info); // For the claim that the test ends with.
         return false;
     },
     false, "release of a pipe that is not held"},

    // The buffers that a running pipe holds.
    {"BufferFreedWhileThePipeHoldsIt",
     [](auto& t) {
         const bool refused = t.pipe->enque(t.request, t.license) != 0;
         t.freeBuffer();
         return refused;
     },
     false, "a buffer was freed while a running pipe held it"},

    // The buffers that an overlay layer shows, until a trigger makes another layer take its place.
    {"BufferFreedWhileAnOverlayLayerShowsIt",
     [](auto& t) { return freeShownBuffer(t, [](int) { return false; }); }, false,
     "a buffer was freed while an enabled overlay layer showed it"},
    {"BufferFreedWhileAHiddenLayerWaitsForItsTrigger",
     [](auto& t) {
         return freeShownBuffer(t, [](int display) {
             vornOvlLayer_s hidden = overlayLayer(0);
             return sys::ioctl(display, QELFB_SET_VIDEO_LAYERS, &hidden) < 0;
         });
     },
     false, "a buffer was freed while an enabled overlay layer showed it"},
    {"BufferFreedOnceItsOverlayLayerIsHidden",
     [](auto& t) { return freeShownBuffer(t, kHideLayer); }, false, nullptr},
    // The kit can do no better than free it, so the display is to blame.
    {"BufferFreedAfterTheDisplayRefusedToHideItsLayer",
     [](auto& t) {
         return freeShownBuffer(t, [](int display) {
             host::fail(host::Call::Ioctl);
             return kHideLayer(display);
         });
     },
     true, nullptr},
};

class HostRule : public HostPipe, public testing::WithParamInterface<Rule> {
public:
    void SetUp() override
    {
        if (GetParam().paced) {
            host::Phone phone = smallPhone();
            phone.paced = true;
            phone.sensors[0].framesPerSecond = kFramesPerSecond;
            usePhone(phone);
        }
        HostPipe::SetUp();
    }
};

TEST_P(HostRule, IsKept)
{
    const Rule& rule = GetParam();
    EXPECT_EQ(rule.breakRule(*this), rule.refused);
    const std::vector<std::string> misuse = host::takeMisuse();
    if (rule.misuse)
        EXPECT_THAT(misuse, ElementsAre(HasSubstr(rule.misuse)));
    else
        EXPECT_THAT(misuse, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Everywhere, HostRule, testing::ValuesIn(kRules),
                         [](const auto& row) { return std::string{row.param.name}; });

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
