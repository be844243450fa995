#include "base/Log.h"
#include "support/HostTest.h"

using NSCam::Utils::ULog::ULogger;
using testing::ElementsAre;
using testing::FieldsAre;
using Output = host::LogLine::Output;

namespace {

constexpr vorn::Log kLog{"Tag", "operation"};

class Logging : public HostTest {};

TEST_F(Logging, EachOutputGetsItsOwnFormOfALine)
{
    ULogger::sMode = 0x3;
    host::enableDebugLines();

    VORN_LOGD(kLog, "+");
    const std::string line = std::to_string(__LINE__ + 1);
    VORN_LOGE(kLog, "fail(0x%x)", 26);

    const std::string suffix = " (operation){#" + line + ":tests/foundation/LogTest.cpp}";
    EXPECT_THAT(
        host::logLines(),
        ElementsAre(
            FieldsAre(Output::Android, 3u, 0u, "Tag", "[operation]+"),
            FieldsAre(Output::LoggerObject, 5u, 0x401000u, "Tag", "[operation]+"),
            FieldsAre(Output::Android, 6u, 0u, "Tag", "[operation]fail(0x1a)" + suffix),
            FieldsAre(Output::LoggerObject, 1u, 0x401000u, "Tag", "[operation]fail(0x1a)")));
}

TEST_F(Logging, ModeBitsSelectTheOutputsAndArgumentsAreEvaluatedAtMostOnce)
{
    const struct {
        uint32_t mode;
        std::vector<Output> outputs;
    } cases[] = {
        {0x0, {}},
        {0x4, {}},
        {0x1, {Output::Android}},
        {0x2, {Output::LoggerObject}},
        {0x8, {Output::LoggerObject}},
        {0xB, {Output::Android, Output::LoggerObject}},
    };
    for (const auto& [mode, expected] : cases) {
        SCOPED_TRACE(mode);
        host::clearLog();
        ULogger::sMode = mode;
        int evaluations = 0;
        VORN_LOGE(kLog, "%d", ++evaluations);

        std::vector<Output> outputs;
        for (const host::LogLine& line : host::logLines())
            outputs.push_back(line.output);
        EXPECT_EQ(outputs, expected);
        EXPECT_EQ(evaluations, expected.empty() ? 0 : 1);
    }
}

TEST_F(Logging, DebugLinesNeedTheLevelEveryModuleBitAndTheirSwitch)
{
    const struct {
        uint32_t level, mask;
        bool fileSwitch;
        size_t lines;
    } cases[] = {
        {5, 0x401000, true, 1}, {6, ~0u, true, 1},      {4, ~0u, true, 0},
        {5, 0x400000, true, 0}, {5, 0x001000, true, 0}, {5, ~0u, false, 0},
    };
    for (const auto& [level, mask, fileSwitch, lines] : cases) {
        SCOPED_TRACE(testing::Message() << level << ' ' << mask << ' ' << fileSwitch);
        host::clearLog();
        ULogger::sDetailsLevel = level;
        ULogger::sNormalDetailsMask = mask;
        size_t evaluations = 0;
        VORN_LOGD_IF(fileSwitch, kLog, "%zu", ++evaluations);
        EXPECT_EQ(debugLines().size(), lines);
        EXPECT_EQ(evaluations, lines);
    }
}

TEST_F(Logging, LongLineIsHandedOverAtItsCutLength)
{
    ULogger::sMode = 0x2;
    VORN_LOGE(kLog, "%s", std::string(2000, 'x').c_str());

    ASSERT_EQ(host::logLines().size(), 1u);
    EXPECT_EQ(host::logLines()[0].text.size(), 1023u);
}

} // namespace
