#include "Machine.h"

#include <platform/SensorHal.h>

using namespace NSCam;

namespace host {
namespace {

class HostSensor final : public IHalSensor {
public:
    HostSensor(const Sensor& sensor, uint32_t index) : mSensor{sensor}, mIndex{index}
    {
        ++Machine { } -> held.sensors; }

    void releaseSensor(const char*) override
    {
        --Machine
        {
            } -> held.sensors;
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

    int32_t sendSensorCmd(uint32_t, uint32_t command, uintptr_t argument1, uintptr_t,
                          uintptr_t) override
    {
        if (Machine{}.fails(Call::SensorCommand) || !mPowered)
            return -1;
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
        const uint32_t percent = index == kScenarioFullSize ? 100 : sensor.otherScenariosPercent;
        data.scenario(index) = {static_cast<uint16_t>(sensor.width * percent / 100),
                                static_cast<uint16_t>(sensor.height * percent / 100),
                                sensor.framesPerSecond * 10};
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

    const char* getSensorName(uint32_t) const override { return "SENSOR_DRVNAME_HOST"; }

    int32_t getSensorType(uint32_t index) const override
    {
        return static_cast<int32_t>(Machine {} -> phone.sensors.at(index).type);
    }

    uint32_t getSensorDevIdx(uint32_t index) const override
    {
        return Machine { } -> phone.sensors.at(index).device; }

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
        if (machine.fails(Call::CreateSensor) || count != 1 || indexes[0] >= getSensorCount())
            return nullptr;
        return new HostSensor{machine->phone.sensors[indexes[0]], indexes[0]};
    }
};

} // namespace
} // namespace host

IHalSensorList* IHalSensorList::get()
{
    static host::HostSensorList list;
    return &list;
}
