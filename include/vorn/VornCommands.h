// The commands of HUX_IOControl, with their inputs and outputs. A "word" is one uint32_t at the
// start of the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

/// In: VORN_PRV_START_PARAM. Powers the sensor and streams its full-size frames. Does nothing
/// while a preview runs.
inline constexpr uint32_t VORN_CMD_PREVIEW_START = 0x80001001;
inline constexpr uint32_t VORN_CMD_PREVIEW_STOP = 0x80001002;
/// In: VORN_CAPTURE_PARAM. Needs a running preview, and ends it. The callback has run by the time
/// the command returns. Fails when no frame has come for 3 seconds.
inline constexpr uint32_t VORN_CMD_CAPTURE = 0x80001003;
/// Does nothing.
inline constexpr uint32_t VORN_CMD_QV = 0x80001004;
/// Takes the preview off the panel, until the next frame.
inline constexpr uint32_t VORN_CMD_RESET_LAYER_BUFFER = 0x80001005;
/// In: a word, 1, 2, 4, 8, 16, 32 or 64. The values 8, 16 and 32 stand for the devices 4, 8 and 16,
/// and the device is written back into the input. Send it before HUX_Init, which opens the sensor;
/// later it changes only the flips and the pipe's sensor index. The choice outlasts HUX_Close.
inline constexpr uint32_t VORN_CMD_SET_SRC_DEV = 0x80001006;
/// In: a word, an eVORN_OPERA_MODE; any other value counts as 0. Only stored.
inline constexpr uint32_t VORN_CMD_SET_OPERATION_MODE = 0x80001007;
/// In: a word. Only stored.
inline constexpr uint32_t VORN_CMD_SET_SHUTTER_TIME = 0x80001008;
/// Out: a word, the stored shutter time.
inline constexpr uint32_t VORN_CMD_GET_SHUTTER_TIME = 0x80001009;
/// Out: a word, the test-pattern checksum that the sensor gave at the last preview start.
inline constexpr uint32_t VORN_CMD_GET_CHECKSUM = 0x8000100A;
/// Out: a word, 0 until the first capture and 1 from then on.
inline constexpr uint32_t VORN_CMD_GET_AF_INFO = 0x8000100B;
/// Out: a word, the sensor's number of modes.
inline constexpr uint32_t VORN_CMD_GET_SENSOR_MODE_NUM = 0x8000100C;

enum eVORN_OPERA_MODE : uint32_t { VORN_OPERA_MODE_0, VORN_OPERA_MODE_1, VORN_OPERA_MODE_2 };

using VornCallback = void (*)(void*);

struct VORN_PRV_START_PARAM {
    int32_t width;      ///< Only logged: the window follows from the panel.
    int32_t height;     ///< Only logged.
    uint16_t sensorOpt; ///< Nonzero sends the sensor its option command.
    uint16_t hdrEnable; ///< Only stored.
    uint32_t reserved12;
    VornCallback callback; ///< Never called: preview frames do not leave the library.
    uint32_t reserved24;
    /// Nonzero asks for a dry run: everything is set up, but no frames flow and a capture does
    /// nothing.
    int32_t opType;
};
static_assert(sizeof(VORN_PRV_START_PARAM) == 32);
static_assert(offsetof(VORN_PRV_START_PARAM, hdrEnable) == 10);
static_assert(offsetof(VORN_PRV_START_PARAM, callback) == 16);
static_assert(offsetof(VORN_PRV_START_PARAM, opType) == 28);

/// Only `mode`, `format` and `callback` have an effect.
struct VORN_CAPTURE_PARAM {
    /// The sensor scenario whose width and height the record reports: 0 preview, 1 full size, 2 to
    /// 9 video, anything else full size. The image is always the full-size one, so pass 1.
    uint32_t mode;
    uint32_t operationMode;
    uint32_t format; ///< A VORN_CAP_ type other than VORN_CAP_YUV.
    uint16_t width;
    uint16_t height;
    VornCallback callback; ///< Receives a VornCaptureRecord*, on the caller's thread. May be null.
    uint32_t count;
    int32_t isSave;
    uint32_t reserved32;
    uint32_t mfllEnable;
    uint16_t hdrEnable;
    uint32_t multiNR;
};
static_assert(sizeof(VORN_CAPTURE_PARAM) == 48);
static_assert(offsetof(VORN_CAPTURE_PARAM, callback) == 16);
static_assert(offsetof(VORN_CAPTURE_PARAM, mfllEnable) == 36);
static_assert(offsetof(VORN_CAPTURE_PARAM, multiNR) == 44);
