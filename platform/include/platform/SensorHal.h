// The sensor HAL. Slots that libvorn never calls are reserved, so that the others keep their place.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default)

namespace NSCam {

inline constexpr uint32_t SENSOR_TYPE_RAW = 1;
inline constexpr uint32_t SENSOR_TYPE_YUV = 2;

/// First argument: pointer to an int32_t.
inline constexpr uint32_t SENSOR_CMD_SET_OPTION = 0x100A;
/// First argument: pointer to the uint32_t that receives the checksum.
inline constexpr uint32_t SENSOR_CMD_GET_TEST_PATTERN_CHECKSUM_VALUE = 0x2005;

inline constexpr uint32_t kScenarioPreview = 0;
inline constexpr uint32_t kScenarioFullSize = 1;
inline constexpr uint32_t kScenarioVideo = 2; ///< 3 to 9 are video1 to video7.
inline constexpr uint32_t kScenarioCount = 10;

struct SensorScenario {
    uint16_t width;
    uint16_t height;
    uint32_t frameRate; ///< In tenths of a frame per second.
};

struct SensorStaticData {
    uint32_t reserved0;
    uint32_t sensorType;
    uint32_t colorOrder;
    uint32_t rawBitDepth; ///< 0 to 3 for 8, 10, 12 and 14 bits.
    uint8_t reserved16[32];
    uint32_t orientation; ///< Mounting angle in degrees.
    uint8_t reserved52[17];
    uint8_t modeCount;
    uint8_t reserved70[50];
    struct {
        SensorScenario scenario;
        uint8_t reserved[32];
    } leadingScenarios[kScenarioCount - 1];
    SensorScenario lastScenario; ///< The record ends before this one's 40 bytes do.
    uint32_t reserved488;

    SensorScenario& scenario(uint32_t index)
    {
        return index < kScenarioCount - 1 ? leadingScenarios[index].scenario : lastScenario;
    }
};
static_assert(sizeof(SensorStaticData) == 492);
static_assert(offsetof(SensorStaticData, sensorType) == 4);
static_assert(offsetof(SensorStaticData, orientation) == 48);
static_assert(offsetof(SensorStaticData, modeCount) == 69);
static_assert(offsetof(SensorStaticData, leadingScenarios) == 120);
static_assert(offsetof(SensorStaticData, lastScenario) == 120 + 40 * 9);

class IHalSensor {
protected:
    virtual ~IHalSensor() = default;

public:
    /// Gives the object back; it must not be used afterwards.
    virtual void releaseSensor(const char* user) = 0;
    virtual bool sensorPowerOn(const char* user, uint32_t count, const uint32_t* indexes) = 0;
    virtual bool sensorPowerOff(const char* user, uint32_t count, const uint32_t* indexes) = 0;
    virtual void reservedSlot5() {}
    /// Returns 0 on success.
    virtual int32_t sendSensorCmd(uint32_t device, uint32_t command, uintptr_t argument1,
                                  uintptr_t argument2, uintptr_t argument3) = 0;
};

class IHalSensorList {
protected:
    virtual ~IHalSensorList() = default;

public:
    /// Never null.
    static IHalSensorList* get();

    virtual void reservedSlot2() {}
    virtual void reservedSlot3() {}
    virtual uint32_t getSensorCount() const = 0;
    virtual void reservedSlot5() {}
    virtual const char* getSensorName(uint32_t index) const = 0;
    virtual int32_t getSensorType(uint32_t index) const = 0;
    virtual void reservedSlot8() {}
    /// The device bit of the sensor at a list index.
    virtual uint32_t getSensorDevIdx(uint32_t index) const = 0;
    virtual void reservedSlot10() {}
    virtual void getSensorStaticData(uint32_t device, SensorStaticData* data) const = 0;
    /// Must come before any query.
    virtual uint32_t scanSensors() = 0;
    virtual void reservedSlot13() {}
    /// Null on failure.
    virtual IHalSensor* createSensor(const char* user, uint32_t count, const uint32_t* indexes) = 0;
};

} // namespace NSCam

#pragma GCC visibility pop
