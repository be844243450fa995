// The record that describes one image buffer.
#pragma once

#include <cstddef>
#include <cstdint>

/// The `memID` of a record that has no memory.
inline constexpr int32_t kNoMemID = -5;

/// The caller sets the size and the flags; NSVORN::VornUtility fills in the rest.
struct XMEM_BUF_INFO {
    uint32_t size = 0;        ///< In bytes.
    int32_t memID = kNoMemID; ///< The ION share descriptor.
    int32_t ionfd = 0;        ///< Only ever logged.
    uint64_t virtAddr = 0;    ///< Where the buffer lies in this process.
    uint64_t phyAddr = 0;     ///< Where devices find it. Stays 0 in the standard ION mode.
    uint32_t securityFlag = 0;
    uint32_t coherenceFlag = 0;
    uint32_t noncacheFlag = 1; ///< 0 asks for a cached buffer.
};
static_assert(sizeof(XMEM_BUF_INFO) == 48);
static_assert(offsetof(XMEM_BUF_INFO, memID) == 4);
static_assert(offsetof(XMEM_BUF_INFO, virtAddr) == 16);
static_assert(offsetof(XMEM_BUF_INFO, phyAddr) == 24);
static_assert(offsetof(XMEM_BUF_INFO, noncacheFlag) == 40);

enum XMEM_CACHECTRL_ENUM : uint32_t {
    XMEM_CACHECTRL_FLUSH = 0,      ///< After the processor has written.
    XMEM_CACHECTRL_INVALIDATE = 1, ///< Before the processor reads what a device has written.
};
