#include "support/HostTest.h"

#include <platform/Logger.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace {

std::vector<std::string> androidLines(uint32_t priority)
{
    std::vector<std::string> texts;
    for (const host::LogLine& line : host::logLines()) {
        if (line.output == host::LogLine::Output::Android && line.level == priority)
            texts.push_back(line.text);
    }
    return texts;
}

} // namespace

host::Phone smallPhone()
{
    host::Phone phone;
    phone.sensors[0].width = 72;
    phone.sensors[0].height = 48;
    phone.sensors[1].width = 32;
    phone.sensors[1].height = 24;
    phone.panel = {.width = 360, .height = 480, .virtualWidth = 368};
    phone.paced = false;
    return phone;
}

std::vector<std::string> errorLines()
{
    std::vector<std::string> texts = androidLines(ANDROID_LOG_ERROR);
    for (std::string& text : texts)
        text.erase(text.rfind(" ("));
    return texts;
}

std::vector<std::string> debugLines()
{
    return androidLines(ANDROID_LOG_DEBUG);
}

HostTest::HostTest()
    : mRoot{std::filesystem::temp_directory_path() / ("vorn-test-" + std::to_string(getpid()))}
{
    setenv("VORN_HOST_ROOT", mRoot.c_str(), 1);
    host::reset(smallPhone());
}

HostTest::~HostTest()
{
    checkPlatform();
    if (HasFailure()) {
        const std::vector<std::string> errors = errorLines();
        for (size_t i = errors.size() - std::min<size_t>(errors.size(), 20); i < errors.size(); ++i)
            std::printf("logged: %s\n", errors[i].c_str());
    }
    host::reset();
    std::filesystem::remove_all(mRoot);
}

void HostTest::usePhone(const host::Phone& phone)
{
    checkPlatform();
    std::filesystem::remove_all(mRoot);
    host::reset(phone);
}

void HostTest::checkPlatform()
{
    EXPECT_EQ(host::held(), std::exchange(mLeftOver, {}));
    EXPECT_THAT(host::takeMisuse(), testing::IsEmpty());
}

std::vector<std::string> HostTest::vendorFiles() const
{
    std::vector<std::string> names;
    std::error_code noFolderYet;
    for (const auto& file : std::filesystem::directory_iterator{mRoot / "data/vendor", noFolderYet})
        names.push_back(file.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> HostTest::readVendorFile(const std::string& name) const
{
    std::ifstream file{mRoot / "data/vendor" / name, std::ios::binary};
    EXPECT_TRUE(file.is_open()) << name;
    return {std::istreambuf_iterator<char>{file}, {}};
}
