/*
 * Collects log lines from the logger object and from __android_log_print(), both of which end in
 * write(). Until reset() marks the state as observed, lines go to stderr; afterwards they are kept
 * in a bounded list and passed to the hook, if one is set.
 */
#include "Machine.h"

#include <platform/Logger.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace NSCam::Utils::ULog;

namespace host {
namespace {

constexpr size_t kLinesKept = 20'000;

void write(const LogLine& line, bool isError)
{
    std::shared_ptr<std::function<void(const LogLine&)>> hook;
    {
        const Machine machine;
        if (!machine->observed) {
            std::fprintf(stderr, "%c %s: %s\n", isError ? 'E' : 'D', line.tag.c_str(),
                         line.text.c_str());
            return;
        }
        if (machine->log.size() == kLinesKept)
            machine->log.pop_front();
        machine->log.push_back(line);
        // Copied so that the hook can run after this lock is released; it may then wait for other
        // threads or replace itself. The shared pointer keeps it alive until it returns.
        hook = machine->logHook;
    }
    if (hook && *hook)
        (*hook)(line);
}

class HostLogger : public ULogger {
    void writeLog(uint32_t module, const char* tag, uint32_t level, const char* text,
                  uint32_t length) override
    {
        // A shorter length cuts the text. A longer one, such as 4 for "abc", would read past the
        // characters, so the line is reported and dropped.
        if (length > std::strlen(text)) {
            Machine{}.reportMisuse("log length beyond the text");
            return;
        }
        write({LogLine::Output::LoggerObject, level, module, tag, {text, length}},
              level == kLevelError);
    }
};

HostLogger gLogger;

} // namespace

void resetLoggerWords()
{
    ULogger::sMode = kModeAndroid;
    ULogger::sDetailsLevel = 0;
    ULogger::sNormalDetailsMask = 0;
}

void enableDebugLines()
{
    // Once the gate is open, other threads may be reading these words.
    if (ULogger::sDetailsLevel == kLevelDebug && ULogger::sNormalDetailsMask == ~0u)
        return;
    ULogger::sDetailsLevel = kLevelDebug;
    ULogger::sNormalDetailsMask = ~0u;
}

std::vector<LogLine> logLines()
{
    const Machine machine;
    return {machine->log.begin(), machine->log.end()};
}

void clearLog()
{
    const Machine machine;
    machine->log.clear();
}

// An empty function switches the hook off. A line already inside write() may still reach the
// previous hook after this returns.
void onLogLine(std::function<void(const LogLine&)> hook)
{
    const Machine machine;
    machine->logHook = std::make_shared<decltype(hook)>(std::move(hook));
}

} // namespace host

uint32_t ULogger::sMode = kModeAndroid;
uint32_t ULogger::sDetailsLevel = 0;
uint32_t ULogger::sNormalDetailsMask = 0;
ULogger* ULogger::sULogger = &host::gLogger;

int __android_log_print(int priority, const char* tag, const char* format, ...)
{
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    // Text is cut to 4095 characters, but `length`, and so the return value, gives the full
    // formatted length.
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length >= 0) {
        host::write({host::LogLine::Output::Android, static_cast<uint32_t>(priority), 0, tag, text},
                    priority >= ANDROID_LOG_ERROR);
    }
    return length;
}
