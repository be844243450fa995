// The hardware that the host platform simulates. Default values describe the default phone.
#pragma once

#include <platform/SensorHal.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

struct Sensor {
    uint32_t device = 1;
    uint32_t type = NSCam::SENSOR_TYPE_RAW;
    uint32_t colorOrder = 0;    ///< RAW: 0 to 3 for RGGB, GRBG, GBRG, BGGR. YUV: 4 to 7.
    uint32_t bitDepthIndex = 1; ///< 0 to 3 for 8, 10, 12 and 14 bits.
    uint32_t orientation = 90;
    uint16_t width = 4000; ///< Of the full-size scenario.
    uint16_t height = 3000;
    uint32_t otherScenariosPercent = 50; ///< Their width and height, of the full size.
    uint32_t framesPerSecond = 30;       ///< Of the full-size scenario, the one that the pipe runs.
    /// The other scenarios' frame rates, in tenths of a frame per second as the sensor's data holds
    /// them. They differ from the full size's, so that a rate read from the wrong scenario shows.
    uint32_t previewTenths = 600;
    uint32_t videoTenths = 240; ///< Of the video scenarios, video1 to video7 included.
    uint8_t modeCount = 5;
    uint32_t checksum = 0x5EC0FFEE;
    uint32_t stride = 0; ///< Bytes from line to line; 0 for the least that the pipe allows.
};

struct Panel {
    uint32_t width = 1080;
    uint32_t height = 2400;
    uint32_t virtualWidth = 1088;
    uint32_t bitsPerPixel = 32;
    uint32_t memoryBytes = 0; ///< 0 for exactly two pages.
};

enum class IonMode { Legacy, Standard };

struct Phone {
    std::vector<Sensor> sensors = {
        Sensor{},
        Sensor{.device = 2,
               .orientation = 270,
               .width = 1600,
               .height = 1200,
               .modeCount = 3,
               .checksum = 0x0F207CA3},
    };
    Panel panel;
    IonMode ionMode = IonMode::Legacy;
    std::string_view ionHeapName = "qel_ion_mm_heap";
    bool paced = true; ///< False delivers frames as fast as they are asked for.
};

/// The stride that the pipe uses for a sensor's frames.
uint32_t strideOf(const Sensor& sensor);

/// The frame that the pipe delivers, strideOf(sensor) times its height in bytes: eight colour bars,
/// with the low 8 bits of the frame's number in the first byte of every line.
std::vector<uint8_t> renderFrame(const Sensor& sensor, uint32_t number);

} // namespace host
