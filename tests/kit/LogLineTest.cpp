// Lines that tools and people read in the log: for each run, the lines it must write, in order, and
// the lines it must not write.
#include "kit/KitTest.h"

#include "base/Address.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string_view>

using namespace NSVornPhal;
using LineMatcher = testing::Matcher<const std::string&>;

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
                                       const std::vector<LineMatcher>& matchers)
{
    auto next = lines.begin();
    for (const LineMatcher& matcher : matchers) {
        next = std::find_if(next, lines.end(),
                            [&](const std::string& line) { return matcher.Matches(line); });
        if (next == lines.end())
            return testing::AssertionFailure()
                   << "no line after the earlier ones "
                   << testing::DescribeMatcher<const std::string&>(matcher);
        ++next;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult appearNowhere(const std::vector<std::string>& lines,
                                       const std::vector<LineMatcher>& matchers)
{
    for (const LineMatcher& matcher : matchers) {
        for (const std::string& line : lines) {
            if (matcher.Matches(line))
                return testing::AssertionFailure() << "unwanted line: " << line;
        }
    }
    return testing::AssertionSuccess();
}

/// The assertion of a start outside idle, with its suffix naming the line that its text names.
bool isNotIdleAssertion(const std::string& line)
{
    constexpr std::string_view kStart = "E [Assert VornPhalVC, ";
    if (!line.starts_with(kStart) || !std::isdigit(static_cast<unsigned char>(line[kStart.size()])))
        return false;
    const std::string number = std::to_string(std::stoi(line.substr(kStart.size())));
    const std::string expected = std::string{kStart} + number +
                                 "]: [vornPhalPreviewStart] Camera State is not IDLE "
                                 "(vornPhalPreviewStart){#" +
                                 number + ":";
    return line.starts_with(expected) && line.ends_with("/VornPhalVCPreview.cpp}");
}

using LogLines = KitTest;

TEST_F(LogLines, RunsWriteTheLinesThatTheirReadersLookFor)
{
    const struct {
        const char* name;
        std::function<void()> run;
        std::vector<LineMatcher> inOrder;
        std::vector<LineMatcher> absent;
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
         {testing::Truly(isNotIdleAssertion)},
         {testing::StartsWith("E [vornPhalPreviewStart][Assert")}},

        {"a preview start that admission refuses",
         [this] {
             ASSERT_EQ(HUX_Open(), 1);
             EXPECT_EQ(start(), VORN_RET_INVALID);
         },
         {testing::StartsWith("E [startPreview]stateMgr fail(0x3)")},
         {"D [startPreview]-"}},

        // The full size's rate first, then the preview's and the video's: each differs here.
        {"a preview start",
         [this] { bringUpAndStart(); },
         {"D [startPreview]Sensor FPS: 300, 600, 240"},
         {}},

        // The sensor's format is worked out just before the sizes, whose failures end
        // differently.
        {"a preview start without a sensor output format",
         [this] {
             restartWith({.type = NSCam::SENSOR_TYPE_YUV, .colorOrder = 0});
             host::enableDebugLines();
             bringUp();
             EXPECT_EQ(start(), VORN_RET_FAIL);
         },
         {testing::StartsWith("E [startPreview]sensorFormatSetting fail(0x3)"), "D [stopPreview]-",
          "D [startPreview]-"},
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
         {testing::AllOf(testing::StartsWith("D [quickViewImg]Save image file name:"),
                         HasSubstr("/vornQV1.yuv,")),
          testing::StartsWith("E [quickViewImg][Error] quickViewImg: fclose failed"),
          testing::StartsWith("E [quickViewImg][Error] quickViewImg: fclose failed"),
          testing::AllOf(testing::StartsWith("D [quickViewImg]Save image file name:"),
                         HasSubstr("/vornQV2.rgb,"))},
         {}},

        // The capture stops the driver itself, before it copies, and asks it only once.
        {"a capture whose preview will not stop",
         [this] {
             bringUpAndStart();
             host::fail(Call::PipeStop);
             EXPECT_EQ(capture().result, VORN_RET_FAIL);
         },
         {testing::StartsWith("E [vornPhalPreviewStop]m_sensorPipe->stop()->stop() fail"),
          testing::StartsWith("E [stopPreview]stopPreview Fail(err=0x2)"),
          testing::StartsWith("E [GetPureRaw]stopPreview fail, err(0x2)")},
         {"D [vornPhalPreviewStop]is in IDLE state"}},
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
