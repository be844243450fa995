// Logging for the whole library. Safe on any thread.
//
//     const Log log{kTag, __func__};
//     VORN_LOGD(log, "+");                          // "[startPreview]+"
//     VORN_LOGE(log, "stateMgr fail(0x%x)", code);
//
// A helper takes its operation's Log, so that its lines carry the operation's name.
#pragma once

#include <platform/Logger.h>

#include <cstdint>

namespace vorn {

inline constexpr uint32_t kKitLogModule = 0x401000;

/// Who is logging. Write lines with the macros below, not with the members.
class Log {
public:
    constexpr Log(const char* tag, const char* function, uint32_t module = kKitLogModule)
        : mTag{tag}, mFunction{function}, mModule{module}
    {
    }

    constexpr const char* function() const { return mFunction; }

    static bool errorsEnabled() { return androidEnabled() || loggerObjectEnabled(); }

    bool debugEnabled() const
    {
        return ULogger::sDetailsLevel >= NSCam::Utils::ULog::kLevelDebug &&
               (ULogger::sNormalDetailsMask & mModule) == mModule && errorsEnabled();
    }

    template <typename... Arguments>
    [[gnu::cold]] void debug(const char* format, Arguments... arguments) const
    {
        if (androidEnabled())
            __android_log_print(ANDROID_LOG_DEBUG, mTag, format, mFunction, arguments...);
        if (loggerObjectEnabled())
            toLoggerObject(NSCam::Utils::ULog::kLevelDebug, format, mFunction, arguments...);
    }

    /// The Android copy of the line also names the function, the line and the file.
    template <typename... Arguments>
    [[gnu::cold]] void error(const char* file, int line, const char* androidFormat,
                             const char* format, Arguments... arguments) const
    {
        if (androidEnabled()) {
            __android_log_print(ANDROID_LOG_ERROR, mTag, androidFormat, arguments..., mFunction,
                                line, file);
        }
        if (loggerObjectEnabled())
            toLoggerObject(NSCam::Utils::ULog::kLevelError, format, arguments...);
    }

    /// Never called: it lets the compiler check a format against its arguments.
    [[gnu::format(printf, 1, 2)]] static void checkFormat(const char*, ...) {}

private:
    using ULogger = NSCam::Utils::ULog::ULogger;

    static bool androidEnabled() { return ULogger::sMode & NSCam::Utils::ULog::kModeAndroid; }

    static bool loggerObjectEnabled()
    {
        return ULogger::sMode & NSCam::Utils::ULog::kModeLoggerObject;
    }

    void toLoggerObject(uint32_t level, const char* format, ...) const;

    const char* mTag;
    const char* mFunction;
    uint32_t mModule;
};

} // namespace vorn

/// A debug line that also needs `condition`, usually its file's debug switch.
#define VORN_LOGD_IF(condition, log, format, ...)                                                  \
    do {                                                                                           \
        if (false)                                                                                 \
            ::vorn::Log::checkFormat("[%s]" format, "" __VA_OPT__(, ) __VA_ARGS__);                \
        if ((condition) && (log).debugEnabled())                                                   \
            (log).debug("[%s]" format __VA_OPT__(, ) __VA_ARGS__);                                 \
    } while (false)

/// An error line whose text has no "[function]" before it, for a text that names its own source.
/// The Android copy still ends with the function, the line and the file.
#define VORN_LOGE_BARE_AT(file, line, log, format, ...)                                            \
    do {                                                                                           \
        if (false)                                                                                 \
            ::vorn::Log::checkFormat(format __VA_OPT__(, ) __VA_ARGS__);                           \
        if (::vorn::Log::errorsEnabled())                                                          \
            (log).error(file, line, format " (%s){#%d:%s}", format __VA_OPT__(, ) __VA_ARGS__);    \
    } while (false)

/// An error line that names the given place instead of its own.
#define VORN_LOGE_AT(file, line, log, format, ...)                                                 \
    VORN_LOGE_BARE_AT(file, line, log, "[%s]" format, (log).function() __VA_OPT__(, ) __VA_ARGS__)

#define VORN_LOGD(log, ...) VORN_LOGD_IF(true, log, __VA_ARGS__)
#define VORN_LOGE(log, ...) VORN_LOGE_AT(__FILE__, __LINE__, log, __VA_ARGS__)
