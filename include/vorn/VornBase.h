// The controller behind the entry points, for a caller that wants more than HUX_IOControl tells it.
#pragma once

#include "VornCommands.h"
#include "VornResult.h"

#include <cstdint>

/// The types of frame callback. The kit's own pipeline driver sends only the first.
inline constexpr uint32_t VORN_CB_PREVIEW = 1;
inline constexpr uint32_t VORN_CB_RAW = 2;
inline constexpr uint32_t VORN_CB_JPEG = 3;
inline constexpr uint32_t VORN_CB_QV = 4;
inline constexpr uint32_t VORN_CB_CAPTURE = 6;

namespace NSVORN {

/// Bits other than these are ignored.
enum _VORN_BYPASS_FLAG : uint32_t {
    VORN_BYPASS_NONE = 0,
    VORN_BYPASS_DISPLAY = 4, ///< Leaves the display alone.
};

enum vornMainState_e : uint32_t {
    VORN_MAIN_NONE = 0x0000,
    VORN_MAIN_INIT = 0x0001,
    VORN_MAIN_IDLE = 0x0002,
    VORN_MAIN_PREVIEW = 0x0100,
    VORN_MAIN_CAPTURE = 0x0201,
    VORN_MAIN_UNINIT = 0x0400,
    VORN_MAIN_ERROR = 0x8000, ///< The kit never enters it.
};

/// The argument of the five frame handlers.
struct vornMainCBParam_s {
    uint32_t type;
    uint64_t addr1;   ///< The image: `imgsize` bytes, or for a preview one whole display buffer.
    uint64_t addr2;   ///< For a preview, the sensor's raw frame.
    uint32_t imgsize; ///< 0 for a preview.
    uint32_t thumbsize;
};

/// Operations return VORN_RET_ codes and follow the threading rules of VornIF.h. Their order is
/// part of the binary interface.
class VornBase {
public:
    /// Null when out of memory. Only one controller at a time can be initialised.
    static VornBase* createInstance(_VORN_BYPASS_FLAG flag);

    /// Does nothing; `delete` frees a controller.
    virtual void destroyInstance() = 0;
    virtual uint32_t init() = 0;
    virtual uint32_t uninit() = 0;

    /// A start that fails leaves the controller idle, with one exception: when the sensor refuses
    /// its option, the result is VORN_RET_FAIL but the preview runs. `callback` is never called.
    virtual uint32_t startPreview(VornCallback callback) = 0;
    virtual uint32_t stopPreview() = 0;

    /// The capture of a dry run: does nothing.
    virtual uint32_t takePicture(uint32_t mode, uint32_t type, VornCallback callback,
                                 uint32_t width, uint32_t height, uint32_t count,
                                 int32_t isSave) = 0;
    /// The capture; see VORN_CAPTURE_PARAM. VORN_RET_INVALID (no preview) and VORN_RET_NO_MEMORY
    /// (no capture buffer) change nothing; after any other result the preview is over.
    virtual uint32_t GetPureRaw(uint32_t mode, uint32_t type, VornCallback callback, uint32_t width,
                                uint32_t height, uint32_t count, int32_t isSave) = 0;

    /// The preview frames of the controller's whole life.
    virtual uint32_t getFrameCnt(uint32_t& count) = 0;
    /// `device` is 1, 2, 4, 8, 16 or 64, untranslated.
    virtual uint32_t setSrcDev(int32_t device) = 0;
    /// Shows the image kept by handleQVCB().
    virtual uint32_t quickViewImg(uint32_t fmt) = 0;

    /// HUX_IOControl, but returning the command's own code. A null buffer that the command needs
    /// gives VORN_RET_NULL, and a stated length that is too short VORN_RET_INVALID.
    virtual uint32_t sendcommand(uint32_t code, uint8_t* pInBuf, uint32_t inLen, uint8_t* pOutBuf,
                                 uint32_t outLen, uint32_t* pRealOutLen) = 0;

    /// Shuts down first if necessary. No other call may be under way, a capture included.
    virtual ~VornBase() = default;

    virtual uint32_t setOperMode(eVORN_OPERA_MODE mode) = 0;

    /// Stores the state even when the transition is unexpected, which is logged.
    virtual void vornMainSetState(vornMainState_e next) = 0;
    virtual vornMainState_e vornMainGetState() = 0;
    /// Whether a preview or capture may begin: VORN_RET_OK, VORN_RET_REDUNDANT or VORN_RET_INVALID.
    /// Asked about a preview during a capture, it waits until that is over.
    virtual uint32_t stateMgr(vornMainState_e next) = 0;

    // The frame handlers; `param` points to a vornMainCBParam_s. An image that does not fit its
    // buffer is cut, and the result is VORN_RET_NO_MEMORY.

    /// Puts a preview frame on the display.
    virtual uint32_t handlePreviewCB(void* param) = 0;
    /// These three keep the image until the next capture, in a buffer sized by the first they get.
    virtual uint32_t handleRAWCB(void* param) = 0;
    virtual uint32_t handleJPEGCB(void* param) = 0;
    virtual uint32_t handleQVCB(void* param) = 0;
    /// Copies the image into the capture buffer and writes it to "/data/vendor//vornCap.jpg".
    virtual uint32_t handleCapCB(void* param) = 0;

    /// Writes `size` bytes to "/data/vendor//vornCap.jpg".
    virtual uint32_t saveJPEGImg(uint64_t address, uint32_t size) = 0;
    /// Writes the image kept by handleRAWCB() to a file named after the last capture's type.
    virtual uint32_t saveRAWImg(int32_t scenario) = 0;

    virtual uint32_t setShutterTime(uint32_t time) = 0;
};

} // namespace NSVORN
