// One builder for each form that an entry, a choice or a report can take.
#include "catalogue/CatalogueTest.h"

#include <platform/Logger.h>

#include <cstring>

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::FieldsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using Output = host::LogLine::Output;
using Texts = std::vector<std::string>;

namespace {

const std::string kSensor = "COMMON_SENSOR_SENSOR_DRVNAME_";
const std::string kLens = "PLATFORM_LENS_SENSOR_DRVNAME_";
const std::string kModule = "PLATFORM_MODULE_SENSOR_DRVNAME_";
const std::string kTuning = "DEVICE_TUNING_3A_SENSOR_DRVNAME_";
const std::string kOv02a10Camera = "DEVICE_CAMERA_SENSOR_DRVNAME_OV02A10_MIPI_RAW";
const std::string kOv05a20Camera = "DEVICE_CAMERA_SENSOR_DRVNAME_OV05A20_MIPI_RAW";

using BuilderForms = CatalogueTest;

TEST_F(BuilderForms, EntriesArriveInTheirPlaceWithTheirTypesAndValues)
{
    const struct {
        std::string builder;
        size_t position;
        std::string entry;
    } cases[] = {
        {"COMMON_CONTROL_AE_COMMON", 4, "10015 i-4 i4"},
        {kSensor + "IMX499_MIPI_RAW_13M", 2, "f0000 (0,0,4208,3120)"},
        {kSensor + "IMX499_MIPI_RAW_13M", 4, "f0003 l100000 l16000000000"},
        {kSensor + "IMX499_MIPI_RAW_13M", 6, "f0005 f5.21 f3.92"},
        {kSensor + "IMX499_MIPI_RAW_13M", 10, "e000b 42/256"},
        {kSensor + "S5K3P9SP_MIPI_RAW", 16,
         "f000c"
         " {f000e i1; f000f i30; f0011 (0,0,2664,1500); f0010 5880x3168; e001a l33000000}"
         " {f000e i2; f000f i30; f0011 (0,0,5328,3000); f0010 5880x3174; e001a l33000000}"
         " {f000e i3; f000f i30; f0011 (2,2,5328,3000); f0010 5880x3174; e001a l33000000}"},
        {kSensor + "S5K3P9SP_MIPI_RAW", 24, "e000a 1/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 1/1"},
        {kLens + "IMX386_MIPI_MONO", 4, "8006000e i28"},
        {kTuning + "OV05A20_MIPI_RAW", 1, "120006 b0"},
        {kTuning + "OV05A20_MIPI_RAW", 22, "120006 b0"},
    };
    for (const auto& [builder, position, entry] : cases)
        EXPECT_EQ(describe(build(builder, kNoRecord).entries).at(position - 1), entry) << builder;
}

TEST_F(BuilderForms, RecordChoosesTheFacing)
{
    const Texts deviceBack{"170001 i0", "f000b i90", "f0012 i90", "80005 b1"};
    const Texts deviceFront{"170001 i0", "f000b i270", "f0012 i270", "80005 b0"};
    const struct {
        Texts builders;
        uint32_t mounting;
        uint8_t isBackFacing;
        Texts entries;
    } cases[] = {
        {{"COMMON_FLASHLIGHT_COMMON"}, 1, 1, {"50000 b0", "10013 b0 b1"}},
        {{"COMMON_FLASHLIGHT_COMMON"}, 0, 2, {"50000 b0", "10013 b0 b1"}},
        {{"COMMON_FLASHLIGHT_COMMON"}, 0, 0, {"50000 b0", "10013 b0 b1 b5"}},
        {{"COMMON_CAMERA_COMMON"}, 1, 255, {"150002 b0", "170001 i0", "e000e i90", "80005 b1"}},
        {{"COMMON_CAMERA_COMMON"}, 0, 0, {"150002 b0", "170001 i0", "e000e i270", "80005 b0"}},
        {{kOv02a10Camera, kOv05a20Camera}, 0, 0, deviceBack},
        {{kOv02a10Camera, kOv05a20Camera}, 1, 1, deviceFront},
        {{kOv02a10Camera, kOv05a20Camera}, 2, 1, {"170001 i0"}},
        {{kOv02a10Camera, kOv05a20Camera}, 0x10001, 1, {"170001 i0"}},
    };
    for (const auto& [builders, mounting, isBackFacing, entries] : cases) {
        // Junk in every other byte shows up a field that is read too wide.
        SensorMetadataInfo info;
        std::memset(&info, 0xFF, sizeof info);
        info.mounting = mounting;
        info.isBackFacing = isBackFacing;

        for (const std::string& builder : builders) {
            SCOPED_TRACE(testing::Message() << builder << ' ' << mounting << ' ' << +isBackFacing);
            const Outcome outcome = build(builder, &info);
            EXPECT_TRUE(outcome.result);
            EXPECT_EQ(describe(outcome.entries), entries);
            EXPECT_THAT(outcome.log, IsEmpty());
        }
    }
}

TEST_F(BuilderForms, MissingRecordFailsABuilderWhereItWouldBeRead)
{
    const struct {
        std::string builder;
        Texts leadingEntries;
    } cases[] = {
        {"COMMON_FLASHLIGHT_COMMON", {}},
        {"COMMON_CAMERA_COMMON", {"150002 b0", "170001 i0"}},
        {kOv02a10Camera, {"170001 i0"}},
        {kOv05a20Camera, {"170001 i0"}},
    };
    for (const auto& [builder, leadingEntries] : cases) {
        SCOPED_TRACE(builder);
        const Outcome outcome = build(builder, kNoRecord);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(describe(outcome.entries), leadingEntries);
        EXPECT_THAT(errorLines(),
                    ElementsAre("[" + kBuilderPrefix + builder + "] Null SensorMetadataInfo"));

        // A builder that was stopped earlier never gets to the record.
        if (!leadingEntries.empty()) {
            EXPECT_FALSE(build(builder, kNoRecord, {.nth = 1}).result);
            EXPECT_THAT(errorLines(), ElementsAre(HasSubstr("IMetadata::update()")));
        }
    }
}

TEST_F(BuilderForms, RefusalInsideAModeElementGoesUnnoticed)
{
    host::refuseTagEverywhere(0xf000f);
    const Outcome outcome = build(kSensor + "HI556_MIPI_RAW", kNoRecord);

    EXPECT_TRUE(outcome.result);
    EXPECT_THAT(outcome.log, IsEmpty());
    EXPECT_EQ(outcome.entries.size(), 24u);
    EXPECT_THAT(describe(outcome.entries),
                Contains(AllOf(StartsWith("f000c {f000e i1; f0011 "),
                               HasSubstr("{f000e i3; f0011 "), EndsWith("e001a l33000000}"))));
}

TEST_F(BuilderForms, ReportsKeepTheirEstablishedLinesAndIrregularPaths)
{
    const struct {
        std::string builder;
        unsigned nth;
        std::string text;
    } cases[] = {
        {kModule + "IMX586_MIPI_RAW_tricam", 3, "{#173:custom/qe5110/"},
        {kTuning + "OV02A10_MIPI_RAW", 1, "{#46:"},
        {kTuning + "OV02A10_MIPI_RAW", 22, "{#283:"},
        {kOv02a10Camera, 4, "{#91:"},
        {kOv05a20Camera, 1, "/config_static_metadata.project.camera.ovov05a20mipiraw}"},
        {kSensor + "S5K4E6_MIPI_RAW", 1, "/s5k4e6_mipi_raw/config_static_metadata.sensor}"},
        {kSensor + "IMX686_MIPI_RAW_dummy", 1, "/config_static_metadata.sensor.imx686_mipi_raw}"},
        {kSensor + "GC5035MIPI_RAW", 1, "/sensor/gc5035_mipi_raw/"},
        {kSensor + "S5KJD1_MIPI_RAW_staggerZoom", 1, "/sensor/s5kjd1_mipi_raw_staggerZoom/"},
    };
    for (const auto& [builder, nth, text] : cases)
        EXPECT_THAT(build(builder, &kFrontCamera, {nth}).log.at(0).text, HasSubstr(text));
}

TEST_F(BuilderForms, LoggerModeChoosesWhereARefusalIsReported)
{
    const std::string builder = kLens + "IMX386_MIPI_MONO";
    const std::string symbol = kBuilderPrefix + builder;
    const std::string text = "[" + symbol + "] IMetadata::update(), tag:-2147090418 err:-22";
    const std::string place = " (" + symbol +
                              "){#59:custom/qe5110/hal/imgsensor_metadata/imx386_mipi_mono/"
                              "config_static_metadata.lens.imx386mipimono}";

    using Line = testing::Matcher<host::LogLine>;
    const Line android = FieldsAre(Output::Android, 6u, 0u, "QelCam/HalSensorList", text + place);
    const Line object =
        FieldsAre(Output::LoggerObject, 1u, 0x20001002u, "QelCam/HalSensorList", text);
    const struct {
        uint32_t mode;
        std::vector<Line> lines;
    } cases[] = {
        {0x0, {}},       {0x4, {}},       {0x1, {android}},
        {0x2, {object}}, {0x8, {object}}, {0xB, {android, object}},
    };
    for (const auto& [mode, lines] : cases) {
        SCOPED_TRACE(mode);
        NSCam::Utils::ULog::ULogger::sMode = mode;
        const Outcome outcome = build(builder, kNoRecord, {.nth = 4, .code = -22});
        EXPECT_FALSE(outcome.result);
        EXPECT_THAT(outcome.log, testing::ElementsAreArray(lines));
    }
}

} // namespace
