#pragma once

#include <cstddef>
#include <cstring>

/// The place of a virtual member function in its class's table.
template <typename Member>
size_t slotOf(Member member)
{
    // A pointer to a virtual member starts with the slot's byte offset, plus one on some
    // processors.
    size_t offset = 0;
    std::memcpy(&offset, &member, sizeof offset);
    return offset / sizeof(void*);
}
