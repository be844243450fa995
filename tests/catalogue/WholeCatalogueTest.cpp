// What must hold for every builder. The builders are collected from custom/, so a new sensor is
// covered as soon as its folder exists.
#include "catalogue/CatalogueTest.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Callers ask for these drivers by name, so none may be lost or renamed. New ones need no mention.
constexpr const char* kSensorAndPlatformDrivers = R"(
    GC02K0B_MIPI_MONO GC02M0B_MIPI_MONO GC02M0B_MIPI_MONO1 GC02M0B_MIPI_MONO2 GC02M0_MIPI_RAW
    GC8054_MIPI_RAW HI846_MIPI_RAW IMX214_MIPI_RAW IMX214_MIPI_RAW_securecamera IMX319_MIPI_RAW
    IMX334SUB_MIPI_RAW IMX334_MIPI_RAW IMX334_MIPI_RAW_multicam IMX350_MIPI_RAW
    IMX350_MIPI_RAW_qorv IMX386_MIPI_MONO IMX386_MIPI_RAW IMX386_MIPI_RAW_bayermono
    IMX398_MIPI_RAW IMX398_MIPI_RAW_dualzoom IMX481_MIPI_RAW IMX499_MIPI_RAW IMX519_MIPI_RAW
    IMX576_MIPI_RAW IMX576_MIPI_RAW_securecamera IMX586_MIPI_RAW IMX586_MIPI_RAW_tricam
    IMX586_MIPI_RAW_triqorv IMX586_MIPI_RAW_trizqorv IMX616_MIPI_RAW IMX686_MIPI_RAW
    IMX686_MIPI_RAW_bayerwide IMX686_MIPI_RAW_dummy OV48B_MIPI_RAW OV48B_MIPI_RAW_lqorv
    OV48C_MIPI_RAW S5K2L7_MIPI_RAW S5K3M5SX_MIPI_RAW S5K3P9SP_MIPI_RAW S5K3P9SP_MIPI_RAW_fqorv
    S5KGD1SP_MIPI_RAW)";
constexpr const char* kSensorOnlyDrivers = R"(
    GC02M1B_MIPI_MONO GC2365_MIPI_RAW GC2366_MIPI_RAW GC2375H_MIPI_RAW GC5035MIPI_RAW
    GC8034_MIPI_RAW GC8C34_MIPI_RAW HI556_MIPI_RAW IMX230_MIPI_RAW IMX258_MIPI_RAW
    IMX318_MIPI_RAW IMX338_MIPI_RAW IMX376_MIPI_RAW IMX398_MIPI_RAW_tricam IMX499_MIPI_RAW_13M
    IMX519DUAL_MIPI_RAW IMX519DUAL_MIPI_RAW_qorv OV13855MAIN2_MIPI_RAW OV13855_MIPI_RAW
    OV13870_MIPI_RAW OV13870_MIPI_RAW_5MP OV13B10_MIPI_RAW OV16A10_MIPI_RAW
    OV16A10_MIPI_RAW_alphaqorv OV2680_MIPI_RAW OV5648_MIPI_RAW OV8856_MIPI_RAW
    OV8856_MIPI_RAW_5MP S5K2P7_MIPI_RAW S5K2P7_MIPI_RAW_bayerbayer S5K2T7SP_MIPI_RAW
    S5K2T7SP_MIPI_RAW_5M S5K2T7SP_MIPI_RAW_securecamera S5K3L6_MIPI_RAW S5K3L8_MIPI_RAW
    S5K3L8_MIPI_RAW_bayerbayer S5K4E6_MIPI_RAW S5K4E6_MIPI_RAW_securecamera S5K5E8YX_MIPI_RAW
    S5KHM2SP_MIPI_RAW S5KJD1_MIPI_RAW S5KJD1_MIPI_RAW_staggerZoom SP250A_MIPI_RAW)";
constexpr const char* kPlatformOnlyDrivers = "S5K3M2_MIPI_RAW";
constexpr const char* kDeviceDrivers = "OV02A10_MIPI_RAW OV05A20_MIPI_RAW";

const std::string kDriverKey = "_SENSOR_DRVNAME_";
constexpr unsigned kSceneModesTag = 0x10019;
constexpr unsigned kSceneOverridesTag = 0x1001d;

std::vector<std::string> words(const std::string& text)
{
    std::istringstream stream{text};
    return {std::istream_iterator<std::string>{stream}, {}};
}

std::vector<std::string> establishedBuilders()
{
    std::vector<std::string> names;
    for (const std::string& category :
         words("CAMERA CONTROL_AE CONTROL_AF CONTROL_AWB FLASHLIGHT TUNING"))
        names.push_back("COMMON_" + category + "_COMMON");

    const auto add = [&](const std::string& categories, const std::string& drivers) {
        for (const std::string& category : words(categories)) {
            for (const std::string& driver : words(drivers))
                names.push_back(category + kDriverKey + driver);
        }
    };
    const std::string platform = "PLATFORM_LENS PLATFORM_MODULE PLATFORM_MOD_OVERWRITE";
    add("COMMON_SENSOR " + platform, kSensorAndPlatformDrivers);
    add("COMMON_SENSOR", kSensorOnlyDrivers);
    add(platform, kPlatformOnlyDrivers);
    add("DEVICE_CAMERA DEVICE_FLASHLIGHT DEVICE_LENS DEVICE_SENSOR DEVICE_TUNING_3A",
        kDeviceDrivers);
    return names;
}

std::vector<std::string> readLines(const fs::path& path)
{
    std::ifstream file{VORN_SOURCE_DIR / path};
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

struct Definition {
    std::string name;
    fs::path header; ///< From the project's root.
    std::vector<std::string> lines;
};

std::vector<Definition> definitions()
{
    std::vector<Definition> found;
    for (const auto& file : fs::recursive_directory_iterator{VORN_SOURCE_DIR "/custom"}) {
        const fs::path header = file.path().lexically_relative(VORN_SOURCE_DIR);
        const std::string suffix = header.extension();
        if (!header.filename().string().starts_with("config_static_metadata.") ||
            suffix.ends_with('~') || suffix == ".bak" || suffix == ".orig" || suffix == ".rej")
            continue;

        const std::vector<std::string> lines = readLines(header);
        for (const std::string& line : lines) {
            if (char name[200]; std::sscanf(line.c_str(), "VORN_BUILDER(%199[^)]", name) == 1)
                found.push_back({name, header, lines});
        }
    }
    EXPECT_GE(found.size(), establishedBuilders().size());
    return found;
}

std::map<unsigned, std::string> tagNames()
{
    std::map<unsigned, std::string> names;
    for (const std::string& line : readLines("src/metadata/Tags.h")) {
        char name[100];
        unsigned tag = 0;
        if (std::sscanf(line.c_str(), "inline constexpr Tag<%*[^>]> %99[^{]{%x", name, &tag) == 2)
            names[tag] = name;
    }
    return names;
}

/// Where a reader ends up with a reported number: at the entry that states it, or else at that
/// line, provided it states no other. 0 if nowhere.
size_t followReport(const std::vector<std::string>& lines, size_t number)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("ReportedLine{" + std::to_string(number) + "}") != std::string::npos)
            return i + 1;
    }
    const bool isPlainLine = number >= 1 && number <= lines.size() &&
                             lines[number - 1].find("ReportedLine") == std::string::npos;
    return isPlainLine ? number : 0;
}

/// Folders follow their drivers' names only up to case and underscores.
std::string folded(std::string text)
{
    std::erase(text, '_');
    for (char& letter : text)
        letter = static_cast<char>(std::tolower(letter));
    return text;
}

using WholeCatalogue = CatalogueTest;

TEST_F(WholeCatalogue, EveryEstablishedNameIsExported)
{
    const std::vector<std::string> names = establishedBuilders();
    EXPECT_EQ(names.size(), 226u);
    for (const std::string& name : names)
        EXPECT_NE(findSymbol(kBuilderPrefix + name), nullptr) << name;
    EXPECT_NE(findSymbol("_ZN5NSCam11NSHalSensor12showCustInfoEv"), nullptr);
}

TEST_F(WholeCatalogue, EveryBuilderLiesInTheFolderOfItsDriver)
{
    for (const Definition& builder : definitions()) {
        const size_t key = builder.name.find(kDriverKey);
        const std::string driver =
            key == std::string::npos ? "COMMON" : builder.name.substr(key + kDriverKey.size());
        EXPECT_EQ(folded(builder.header.parent_path().filename()), folded(driver));
    }
}

TEST_F(WholeCatalogue, EveryBuilderSucceedsInSilenceAndOnlyCameraAndFlashNeedARecord)
{
    for (const Definition& builder : definitions()) {
        SCOPED_TRACE(builder.name);
        const Outcome outcome = build(builder.name, &kBackCamera);
        EXPECT_TRUE(outcome.result);
        EXPECT_THAT(outcome.log, IsEmpty());
        EXPECT_EQ(outcome.entries.empty(), builder.name.starts_with("PLATFORM_MOD_OVERWRITE"));

        if (builder.name.find("_CAMERA_") != std::string::npos ||
            builder.name == "COMMON_FLASHLIGHT_COMMON")
            continue;
        for (const SensorMetadataInfo* info : {&kFrontCamera, kNoRecord}) {
            const Outcome other = build(builder.name, info);
            EXPECT_TRUE(other.result);
            EXPECT_EQ(describe(other.entries), describe(outcome.entries));
        }
    }
}

TEST_F(WholeCatalogue, RefusalStopsABuilderWithOneReportThatLeadsToTheEntry)
{
    const std::map<unsigned, std::string> tags = tagNames();
    for (const auto& [name, header, lines] : definitions()) {
        SCOPED_TRACE(name);
        const std::string symbol = kBuilderPrefix + name;
        for (const SensorMetadataInfo* info : {&kBackCamera, &kFrontCamera}) {
            const host::MetadataEntries all = build(name, info).entries;
            size_t previousLine = 0;
            for (unsigned accepted = 0; accepted < all.size(); ++accepted) {
                const unsigned tag = all[accepted].tag;
                const int code = accepted % 2 ? 7 : -22;
                const Outcome outcome = build(name, info, {accepted + 1, code});
                ASSERT_FALSE(outcome.result);
                ASSERT_EQ(outcome.entries.size(), accepted);
                ASSERT_EQ(outcome.log.size(), 1u);

                const std::string& report = outcome.log[0].text;
                const size_t number = std::stoul(report.substr(report.find("{#") + 2));
                std::ostringstream expected;
                expected << '[' << symbol << "] IMetadata::update(), tag:" << static_cast<int>(tag)
                         << " err:" << code << " (" << symbol << "){#" << number << ':'
                         << header.string() << '}';
                ASSERT_EQ(report, expected.str());

                const size_t line = followReport(lines, number);
                ASSERT_GT(line, previousLine) << report;
                ASSERT_THAT(lines[line - 1], HasSubstr("out.add(" + tags.at(tag) + ","));
                previousLine = line;
            }
        }
    }
}

TEST_F(WholeCatalogue, OverrideTableHasThreeValuesForEachSceneMode)
{
    int tables = 0;
    for (const Definition& builder : definitions()) {
        std::map<unsigned, size_t> counts;
        for (const auto& [tag, values] : build(builder.name, &kBackCamera).entries)
            counts[tag] = values.size();
        EXPECT_EQ(counts[kSceneOverridesTag], 3 * counts[kSceneModesTag]) << builder.name;
        tables += counts[kSceneOverridesTag] > 0;
    }
    EXPECT_GT(tables, 0);
}

} // namespace
