// The kit's records keep process and device addresses as 64-bit numbers.
#pragma once

#include <cstdint>

namespace vorn {

template <typename T = void>
T* toPointer(uint64_t address)
{
    return reinterpret_cast<T*>(address);
}

inline uint64_t toAddress(const void* pointer)
{
    return reinterpret_cast<uint64_t>(pointer);
}

} // namespace vorn
