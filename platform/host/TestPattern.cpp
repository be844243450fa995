#include "TestPattern.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr uint32_t kStrideAlignment = 16;
constexpr uint32_t kPixelsPerGroup = 4;

struct Bar {
    bool red, green, blue;
    uint8_t y, u, v;
};

constexpr std::array<Bar, 8> kBars = {{
    {true, true, true, 235, 128, 128},   // white
    {true, true, false, 210, 16, 146},   // yellow
    {false, true, true, 170, 166, 16},   // cyan
    {false, true, false, 145, 54, 34},   // green
    {true, false, true, 106, 202, 222},  // magenta
    {true, false, false, 81, 90, 240},   // red
    {false, false, true, 41, 240, 110},  // blue
    {false, false, false, 16, 128, 128}, // black
}};

const Bar& barAt(const Sensor& sensor, uint32_t x)
{
    // For a width of 4000 each bar is 500 pixels: x = 499 gives 0, 500 gives 1 and 3999 gives 7.
    // The index stays in range only while x is below the width.
    return kBars[x * kBars.size() / sensor.width];
}

uint32_t bitsPerPixel(const Sensor& sensor)
{
    // Index 1 gives 10 bits; anything above 3 is treated as 3, which gives 14.
    return sensor.type == NSCam::SENSOR_TYPE_YUV ? 16 : 8 + 2 * std::min(sensor.bitDepthIndex, 3u);
}

uint32_t rawSample(const Sensor& sensor, uint32_t x, uint32_t y)
{
    // The colour order says where in each square of four the red pixel sits.
    const bool redColumn = (x & 1) == (sensor.colorOrder & 1);
    const bool redLine = (y & 1) == (sensor.colorOrder >> 1 & 1);
    const Bar& bar = barAt(sensor, x);
    // A pixel in just one of red's column and line is green, in both red, in neither blue.
    const bool lit = redColumn != redLine ? bar.green : redLine ? bar.red : bar.blue;

    // Neither level is all ones or all zeros, so that a wrongly shifted sample shows.
    const uint32_t fullScale = (1u << bitsPerPixel(sensor)) - 1;
    // At 10 bits full scale is 1023, so lit is 920 and dark is 73.
    return lit ? fullScale * 9 / 10 : fullScale / 14;
}

uint32_t yuvSample(const Sensor& sensor, uint32_t x)
{
    // Colour orders 4 to 7 are UYVY, VYUY, YUYV and YVYU.
    const Bar& bar = barAt(sensor, x);
    const uint32_t chroma = (x & 1) == (sensor.colorOrder & 1) ? bar.u : bar.v;
    const bool lumaFirst = (sensor.colorOrder & 2) != 0;
    // packLine() stores low bits first, so the low byte here comes first in memory.
    return lumaFirst ? bar.y | chroma << 8 : chroma | bar.y << 8;
}

std::vector<uint8_t> packLine(const Sensor& sensor, uint32_t y)
{
    const uint32_t bits = bitsPerPixel(sensor);
    // Starts zeroed, which the OR below relies on and which leaves the padding at zero.
    std::vector<uint8_t> line(strideOf(sensor));
    for (uint32_t x = 0; x < sensor.width; ++x) {
        const uint32_t sample =
            sensor.type == NSCam::SENSOR_TYPE_YUV ? yuvSample(sensor, x) : rawSample(sensor, x, y);
        // Samples may straddle bytes: at 10 bits, pixel 1 starts at bit 2 of byte 1 and ends in
        // byte 2. A configured stride too short for the width makes at() throw.
        for (uint32_t bit = 0, position = x * bits; bit < bits; ++bit, ++position)
            line.at(position / 8) |= (sample >> bit & 1) << position % 8;
    }
    return line;
}

uint32_t roundUp(uint32_t value, uint32_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

uint32_t strideOf(const Sensor& sensor)
{
    if (sensor.stride != 0)
        return sensor.stride;
    if (sensor.type == NSCam::SENSOR_TYPE_YUV)
        return 2u * sensor.width;
    // Four pixels fill whole bytes at each raw depth, so the division is exact. At 10 bits, 4000
    // pixels take 5000 bytes, rounded up to 5008.
    return roundUp(roundUp(sensor.width, kPixelsPerGroup) * bitsPerPixel(sensor) / 8,
                   kStrideAlignment);
}

TestPattern::TestPattern(const Sensor& sensor) : mLines{packLine(sensor, 0), packLine(sensor, 1)} {}

void TestPattern::draw(uint8_t* frame, uint32_t number, uint32_t first, uint32_t last) const
{
    for (size_t y = first; y < last; ++y) {
        const std::vector<uint8_t>& line = mLines[y % 2];
        uint8_t* start = frame + y * line.size();
        start[0] = static_cast<uint8_t>(number);
        std::memcpy(start + 1, line.data() + 1, line.size() - 1);
    }
}

std::vector<uint8_t> renderFrame(const Sensor& sensor, uint32_t number)
{
    std::vector<uint8_t> frame(size_t{strideOf(sensor)} * sensor.height);
    TestPattern{sensor}.draw(frame.data(), number, 0, sensor.height);
    return frame;
}

} // namespace host
