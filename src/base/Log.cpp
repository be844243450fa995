#include "base/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace vorn {

void Log::toLoggerObject(uint32_t level, const char* format, ...) const
{
    char text[1024] = {};
    va_list arguments;
    va_start(arguments, format);
    const int fullLength = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (fullLength < 0)
        return;

    // A long line was cut, and the logger must not read past what is really there.
    const auto length = std::min<uint32_t>(fullLength, sizeof text - 1);
    ULogger::sULogger->writeLog(mModule, mTag, level, text, length);
}

} // namespace vorn
