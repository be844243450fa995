// The entry points of the camera test kit. All return 1 for success and 0 for failure.
//
// The usual order:
//
//     HUX_Open, [VORN_CMD_SET_SRC_DEV], HUX_Init, commands..., HUX_DeInit, HUX_Close
//
// Threads: HUX_IOControl, HUX_DeInit and HUX_Close may be called from several threads. A preview
// start, preview stop, HUX_DeInit or HUX_Close from another thread waits until a running capture is
// over, callback included; from inside the capture callback they are refused. Do not let HUX_Init
// race with HUX_Close.
#pragma once

#include "VornBase.h"
#include "VornCapture.h"
#include "VornCommands.h"

#include <cstddef>
#include <cstdint>

/// The buffers of one command; VornCommands.h says what each command needs. They may be unaligned.
struct HUX_IOCONTROL_PARAM {
    uint8_t* pInBuf;
    uint8_t* pOutBuf;
    uint32_t inLen;        ///< 0 means "not stated": the buffer is trusted to be large enough.
    uint32_t outLen;       ///< Likewise.
    uint32_t* pRealOutLen; ///< Never written.
};
static_assert(sizeof(HUX_IOCONTROL_PARAM) == 32);
static_assert(offsetof(HUX_IOCONTROL_PARAM, inLen) == 16);
static_assert(offsetof(HUX_IOCONTROL_PARAM, pRealOutLen) == 24);

extern "C" {

/// The controller made by the last open. It outlives HUX_Close and is not freed by the next open,
/// so a tool that opens repeatedly deletes it after closing. Deleting it makes this null, and shuts
/// down and closes the kit if that is still to do.
extern NSVORN::VornBase* g_pVornBaseObj;

/// Creates a controller. Refused while the kit is open.
int32_t HUX_Open();

/// Opens ION, the display and the selected sensor, and starts the frame thread. Refused when
/// already initialised, and after HUX_DeInit: close and open first. May be retried after a failure.
int32_t HUX_Init();

/// Passes a command on to the controller. 1 means only that: it does not say that the command
/// succeeded. For the command's own code, call g_pVornBaseObj->sendcommand() instead.
/// 0: not open, a code outside 0x80001001 to 0x8000100F, or a missing or short record or buffer.
int32_t HUX_IOControl(uint32_t code, HUX_IOCONTROL_PARAM* param);

/// Stops a running preview and gives everything back. The frame thread has ended when it returns,
/// so the library may be unloaded.
int32_t HUX_DeInit();

/// Closes the kit, shutting it down first if necessary.
int32_t HUX_Close();
}

/// HUX_Open with options. Unlike the others it has C++ linkage: for dlsym its name is
/// "_Z14HUX_OpenBypassN6NSVORN17_VORN_BYPASS_FLAGE".
int32_t HUX_OpenBypass(NSVORN::_VORN_BYPASS_FLAG flag);
