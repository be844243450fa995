// The platform's two log outputs. Both may be used from any thread.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)

inline constexpr int ANDROID_LOG_DEBUG = 3;
inline constexpr int ANDROID_LOG_ERROR = 6;

extern "C" [[gnu::format(printf, 3, 4)]] int __android_log_print(int priority, const char* tag,
                                                                 const char* format, ...);

namespace NSCam::Utils::ULog {

/// Bits of ULogger::sMode.
inline constexpr uint32_t kModeAndroid = 0x1;
inline constexpr uint32_t kModeLoggerObject = 0xA; ///< Either of the two bits will do.

inline constexpr uint32_t kLevelError = 1;
inline constexpr uint32_t kLevelDebug = 5;

class ULogger {
public:
    static uint32_t sMode;
    static uint32_t sDetailsLevel;
    static uint32_t sNormalDetailsMask;
    static ULogger* sULogger;

    virtual ~ULogger() = default;
    virtual void writeLog(uint32_t module, const char* tag, uint32_t level, const char* text,
                          uint32_t length) = 0;
};

} // namespace NSCam::Utils::ULog

#pragma GCC visibility pop
