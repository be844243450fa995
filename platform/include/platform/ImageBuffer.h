// The platform's reference-counted image buffer. libvorn only ever gives one back.
#pragma once

#pragma GCC visibility push(default)

namespace zcam {

class IImageBuffer {
public:
    virtual ~IImageBuffer() = default;
    virtual bool unlockForUser(const char* user) = 0;
    virtual void releaseRef(const void* holder) = 0;
};

} // namespace zcam

#pragma GCC visibility pop
