#include "Machine.h"

#include <platform/SensorHal.h>

#include <algorithm>

using namespace NSCam;

namespace host {
namespace {

constexpr uint32_t kDevices[] = {1, 2, 4, 8, 16, 64};

class HostSensor final : public IHalSensor {
public:
    HostSensor(const Sensor& sensor, uint32_t index) : mSensor{sensor}, mIndex{index}
    {
        const Machine machine;
        ++machine->held.sensors;
    }

    void releaseSensor(const char*) override
    {
        const Machine machine;
        --machine->held.sensors;
        delete this;
    }

    bool sensorPowerOn(const char*, uint32_t count, const uint32_t* indexes) override
    {
        return setPower(Call::PowerOn, count, indexes);
    }

    bool sensorPowerOff(const char*, uint32_t count, const uint32_t* indexes) override
    {
        return setPower(Call::PowerOff, count, indexes);
    }

    int32_t sendSensorCmd(uint32_t device, uint32_t command, uintptr_t argument1, uintptr_t,
                          uintptr_t) override
    {
        const Machine machine;
        if (machine.fails(Call::SensorCommand) || !mPowered)
            return -1;
        // A tool may choose another device after the sensor is open, and the kit then names that
        // one; anything but a device bit, such as an index, is a mistake.
        if (device != mSensor.device &&
            std::find(std::begin(kDevices), std::end(kDevices), device) == std::end(kDevices)) {
            machine.reportMisuse("sensor command for something that is not a sensor device");
            return -1;
        }
        auto* word = reinterpret_cast<uint32_t*>(argument1);
        if (command == SENSOR_CMD_GET_TEST_PATTERN_CHECKSUM_VALUE) {
            *word = mSensor.checksum;
            return 0;
        }
        return command == SENSOR_CMD_SET_OPTION && *word == 1 ? 0 : -1;
    }

private:
    bool setPower(Call call, uint32_t count, const uint32_t* indexes)
    {
        const Machine machine;
        if (machine.fails(call))
            return false;
        if (count != 1 || indexes[0] != mIndex) {
            machine.reportMisuse("power request for another sensor");
            return false;
        }
        const bool powered = call == Call::PowerOn;
        if (powered != mPowered) {
            machine->held.poweredSensors += powered ? 1 : -1;
            machine->poweredSensor = powered ? std::optional{mSensor} : std::nullopt;
            mPowered = powered;
        }
        return true;
    }

    const Sensor mSensor;
    const uint32_t mIndex;
    bool mPowered = false;
};

SensorStaticData staticDataOf(const Sensor& sensor)
{
    SensorStaticData data{};
    data.sensorType = sensor.type;
    data.colorOrder = sensor.colorOrder;
    data.rawBitDepth = sensor.bitDepthIndex;
    data.orientation = sensor.orientation;
    data.modeCount = sensor.modeCount;
    for (uint32_t index = 0; index < kScenarioCount; ++index) {
        const bool isFullSize = index == kScenarioFullSize;
        const uint32_t percent = isFullSize ? 100 : sensor.otherScenariosPercent;
        const uint32_t otherTenths =
            index == kScenarioPreview ? sensor.previewTenths : sensor.videoTenths;
        data.scenario(index) = {static_cast<uint16_t>(sensor.width * percent / 100),
                                static_cast<uint16_t>(sensor.height * percent / 100),
                                isFullSize ? sensor.framesPerSecond * 10 : otherTenths};
    }
    return data;
}

class HostSensorList final : public IHalSensorList {
public:
    uint32_t scanSensors() override
    {
        const Machine machine;
        machine->sensorsScanned = !machine.fails(Call::ScanSensors);
        return getSensorCount();
    }

    uint32_t getSensorCount() const override
    {
        const Machine machine;
        return machine->sensorsScanned ? static_cast<uint32_t>(machine->phone.sensors.size()) : 0;
    }

    const char* getSensorName(uint32_t index) const override
    {
        return sensorAt(index, "getSensorName") ? "SENSOR_DRVNAME_HOST" : "";
    }

    int32_t getSensorType(uint32_t index) const override
    {
        const Sensor* sensor = sensorAt(index, "getSensorType");
        return sensor ? static_cast<int32_t>(sensor->type) : 0;
    }

    uint32_t getSensorDevIdx(uint32_t index) const override
    {
        const Sensor* sensor = sensorAt(index, "getSensorDevIdx");
        return sensor ? sensor->device : 0;
    }

    void getSensorStaticData(uint32_t device, SensorStaticData* data) const override
    {
        const Machine machine;
        *data = {};
        for (const Sensor& sensor : machine->phone.sensors) {
            if (sensor.device == device)
                *data = staticDataOf(sensor);
        }
    }

    IHalSensor* createSensor(const char*, uint32_t count, const uint32_t* indexes) override
    {
        const Machine machine;
        if (machine.fails(Call::CreateSensor) || count != 1)
            return nullptr;
        const Sensor* sensor = sensorAt(indexes[0], "createSensor");
        return sensor ? new HostSensor{*sensor, indexes[0]} : nullptr;
    }

private:
    /// Null, and reported, unless the index is one of the scanned list.
    const Sensor* sensorAt(uint32_t index, const char* operation) const
    {
        const Machine machine;
        if (index < getSensorCount())
            return &machine->phone.sensors[index];
        machine.reportMisuse(std::string{operation} + " with an index beyond the sensor list");
        return nullptr;
    }
};

} // namespace
} // namespace host

IHalSensorList* IHalSensorList::get()
{
    static host::HostSensorList list;
    return &list;
}
