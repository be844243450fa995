// Lines that tools and people read in the log: for each run, the lines it must write, in order, and
// the lines it must not write.
#include "kit/KitTest.h"

#include "base/Address.h"

#include <functional>
#include <regex>

using namespace NSVornPhal;

namespace {

/// The Android log so far, each line as "E text" or "D text". Error lines keep their suffix.
std::vector<std::string> androidLog()
{
    std::vector<std::string> lines;
    for (const host::LogLine& line : host::logLines()) {
        if (line.output == host::LogLine::Output::Android)
            lines.push_back((line.level == ANDROID_LOG_ERROR ? "E " : "D ") + line.text);
    }
    return lines;
}

testing::AssertionResult appearInOrder(const std::vector<std::string>& lines,
                                       const std::vector<std::string>& patterns)
{
    auto next = lines.begin();
    for (const std::string& pattern : patterns) {
        const std::regex expression{pattern};
        next = std::find_if(next, lines.end(), [&](const std::string& line) {
            return std::regex_search(line, expression);
        });
        if (next == lines.end())
            return testing::AssertionFailure()
                   << "no line, after the earlier ones, matches " << pattern;
        ++next;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult appearNowhere(const std::vector<std::string>& lines,
                                       const std::vector<std::string>& patterns)
{
    for (const std::string& pattern : patterns) {
        const std::regex expression{pattern};
        for (const std::string& line : lines) {
            if (std::regex_search(line, expression))
                return testing::AssertionFailure() << "unwanted line: " << line;
        }
    }
    return testing::AssertionSuccess();
}

using LogLines = KitTest;

TEST_F(LogLines, RunsWriteTheLinesThatTheirReadersLookFor)
{
    const struct {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> inOrder;
        std::vector<std::string> absent;
    } runs[] = {
        {"a driver start outside the idle state",
         [] {
             VornPhalBase* driver = VornPhalBase::createInstance(0);
             vornPhalPrvParam_s param;
             testing::internal::CaptureStdout();
             EXPECT_EQ(driver->vornPhalPreviewStart(&param), VORN_RET_INVALID);
             const std::string printed = testing::internal::GetCapturedStdout();
             driver->destroyInstance();
             ASSERT_THAT(errorLines(), Not(IsEmpty()));
             EXPECT_EQ(printed, errorLines().back() + "\n");
         },
         // The text and the suffix name the same line.
         {R"(^E \[Assert VornPhalVC, ([0-9]+)\]: \[vornPhalPreviewStart\] Camera State is not IDLE )"
          R"(\(vornPhalPreviewStart\)\{#\1:[^}]*VornPhalVCPreview\.cpp\}$)"},
         {R"(^E \[vornPhalPreviewStart\]\[Assert)"}},

        {"a preview start that admission refuses",
         [this] {
             ASSERT_EQ(HUX_Open(), 1);
             EXPECT_EQ(start(), VORN_RET_INVALID);
         },
         {R"(^E \[startPreview\]stateMgr fail\(0x3\))"},
         {R"(^D \[startPreview\]-$)"}},

        // The sensor's format is worked out together with the sizes whose failures end
        // differently.
        {"a preview start without a sensor output format",
         [this] {
             restartWith({.type = NSCam::SENSOR_TYPE_YUV, .colorOrder = 0});
             host::enableDebugLines();
             bringUp();
             EXPECT_EQ(start(), VORN_RET_FAIL);
         },
         {R"(^E \[startPreview\]sensorFormatSetting fail\(0x3\))", R"(^D \[startPreview\]-$)"},
         {}},

        {"a quick view whose dump files fail to close",
         [this] {
             bringUpAndStart();
             ASSERT_EQ(stop(), VORN_RET_OK);
             std::vector<uint8_t> image(64, 0x5A);
             vornMainCBParam_s param{VORN_CB_QV, vorn::toAddress(image.data()), 0,
                                     static_cast<uint32_t>(image.size()), 0};
             ASSERT_EQ(controller()->handleQVCB(&param), VORN_RET_OK);
             host::setProperty(vorn::kDumpProperty, 5);
             host::fail(Call::FileClose, 1, 2);
             EXPECT_EQ(controller()->quickViewImg(0), VORN_RET_OK);
         },
         {R"(^D \[quickViewImg\]Save image file name:.*/vornQV1\.yuv,)",
          R"(^E \[quickViewImg\]\[Error\] quickViewImg: fclose failed)",
          R"(^E \[quickViewImg\]\[Error\] quickViewImg: fclose failed)",
          R"(^D \[quickViewImg\]Save image file name:.*/vornQV2\.rgb,)"},
         {}},
    };
    for (const auto& [name, run, inOrder, absent] : runs) {
        SCOPED_TRACE(name);
        restartOn();
        host::enableDebugLines();
        run();
        const std::vector<std::string> lines = androidLog();
        EXPECT_TRUE(appearInOrder(lines, inOrder));
        EXPECT_TRUE(appearNowhere(lines, absent));
    }
}

} // namespace
