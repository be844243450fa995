#pragma once

#include <vorn/VornResult.h>

#include <cstdint>

namespace NSVORN {

/// Puts pictures on the panel. Any thread may call any operation at any time. Results are
/// VORN_RET_ codes. The order of the virtual functions is part of the library's binary interface.
class VornSurfaceView {
public:
    /// Type 0 draws on the frame-buffer device; any other type draws nothing. Null when out of
    /// memory. The caller deletes the object.
    static VornSurfaceView* createInstance(int type);

    /// Does nothing.
    virtual void destroyInstance() = 0;

    /// Opens the display. Call uninit() afterwards even if this fails.
    virtual uint32_t init() = 0;

    /// Hides the picture, and gives back all that init() took whatever the result.
    virtual uint32_t uninit() = 0;

    /// Ignores its arguments.
    virtual uint32_t setOverlayBuf(unsigned, const unsigned char*, unsigned, unsigned, unsigned,
                                   unsigned, unsigned, unsigned) = 0;

    /// The panel's size in pixels and its orientation in degrees.
    virtual uint32_t getSurfaceInfo(unsigned& width, unsigned& height, unsigned& orientation) = 0;

    /// Describes the next frame: two bytes per pixel, rows packed, with its top-left corner at
    /// (startx, starty) on the panel. An orientation of 90 or 270 exchanges width and height. The
    /// frame's memory must stay for as long as it is shown or may be refreshed.
    virtual uint32_t setOverlayInfo(unsigned layerNo, unsigned startx, unsigned starty,
                                    unsigned width, unsigned height, unsigned long phyAddr,
                                    unsigned long virtAddr, unsigned orientation) = 0;

    /// Takes the picture off the panel until the next frame.
    virtual uint32_t resetLayer(unsigned layerNo) = 0;

    /// Shows that page of the frame buffer, or sends the overlay layer again.
    virtual void resetActiveFrameBuffer(unsigned index) = 0;

    /// Shows the frame that setOverlayInfo() last described for layer 0.
    virtual uint32_t refresh() = 0;

    virtual uint32_t getNumLayer(unsigned& count) = 0;

    /// The number of successful refreshes, modulo 3.
    virtual unsigned getFBNo() = 0;

    virtual ~VornSurfaceView();
};

} // namespace NSVORN
