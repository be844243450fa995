#pragma once

#include <host/Phone.h>

#include <array>

namespace host {

/// A sensor's colour bars, packed as the pipe delivers them.
class TestPattern {
public:
    explicit TestPattern(const Sensor& sensor);

    /// Writes the lines from `first` up to, but not including, `last` of a frame.
    void draw(uint8_t* frame, uint32_t number, uint32_t first, uint32_t last) const;

private:
    std::array<std::vector<uint8_t>, 2> mLines; ///< An even and an odd one, padding included.
};

} // namespace host
