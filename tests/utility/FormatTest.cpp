#include "base/Address.h"
#include "utility/UtilityTest.h"

#include <array>
#include <thread>

using NSVORN::VornUtility;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

using Size = std::pair<unsigned, unsigned>;

class Formats : public UtilityTest {};

TEST_F(Formats, PreviewSizeIsTheWidestThatFits)
{
    const std::pair<unsigned, Size> cases[] = {
        {0, {1280, 720}},  {319, {1280, 720}}, {320, {320, 240}},   {639, {320, 240}},
        {640, {640, 480}}, {799, {640, 480}},  {800, {800, 600}},   {959, {800, 600}},
        {960, {960, 540}}, {1279, {960, 540}}, {1280, {1280, 720}}, {~0u, {1280, 720}},
    };
    for (const auto& [width, expected] : cases) {
        Size size{width, 1};
        utility->queryPrvSize(size.first, size.second);
        EXPECT_EQ(size, expected) << width;
    }
}

TEST_F(Formats, CaptureSizeStaysOrGoesUpARung)
{
    const auto query = [&](Size size) {
        utility->queryCapSize(size.first, size.second);
        return size;
    };
    const Size ladder[] = {{320, 240},   {640, 480},   {1024, 768},  {1280, 960},
                           {1600, 1200}, {2048, 1536}, {2560, 1920}, {3264, 2448}};
    for (size_t i = 0; i < 8; ++i) {
        const auto [width, height] = ladder[i];
        EXPECT_EQ(query({width, height}), ladder[i]);
        EXPECT_EQ(query({width, height - 1}), ladder[std::min<size_t>(i + 1, 7)]);
        EXPECT_EQ(query({width - 1, height}), ladder[i == 0 ? 7 : i]);
    }
    EXPECT_EQ(query({5000, 4000}), ladder[7]);
}

TEST_F(Formats, EveryFormatHasItsSizeAndLineLengths)
{
    // At 103 x 7, each way of rounding gives a different answer. Size 0 stands for a refusal.
    const struct {
        std::vector<unsigned> formats;
        unsigned size;
        std::array<unsigned, 3> lines;
    } cases[] = {
        {{1, 2, 5, 0x2100}, 2884, {103, 103, 103}},
        {{3}, 2163, {103, 103, 103}},
        {{4, 0x14, 0x2000, 0x2001, 0x2002}, 1442, {103, 0, 0}},
        {{0x10, 0x2003, 0x2006}, 1442, {103, 51, 51}},
        {{0x11, 0x1000, 0x2004, 0x2005}, 1081, {103, 103, 0}},
        {{0x2007, 0x32315659}, 1081, {103, 51, 51}},
        {{0x2200}, 721, {112, 112, 112}},
        {{0x2201}, 896, {144, 144, 144}},
        {{0x2202}, 1078, {160, 160, 160}},
        {{0x2203}, 0, {192, 192, 192}},
        {{0x2300}, 180, {103, 103, 103}},
        {{0x20203859}, 721, {103, 0, 0}},
        {{0, 0x21FF, 0x2204, 0x2205, 0x2206, 0x2207}, 0, {103, 103, 103}},
    };
    for (const auto& [formats, expectedSize, expectedLines] : cases) {
        for (const unsigned format : formats) {
            SCOPED_TRACE(format);
            host::clearLog();
            unsigned size = 1;
            EXPECT_EQ(utility->queryImageSize(format, 103, 7, size), expectedSize ? 0u : 3u);
            EXPECT_EQ(size, expectedSize);
            const size_t refusals = expectedSize == 0;
            EXPECT_EQ(errorLines(), std::vector<std::string>(
                                        refusals, "[queryImageSize]cannot calculate image size"));

            std::array<unsigned, 3> lines{1, 1, 1};
            for (unsigned plane = 0; plane < 3; ++plane)
                EXPECT_EQ(utility->queryImageStride(format, 103, plane, &lines[plane]), 0u);
            EXPECT_EQ(lines, expectedLines);
        }
    }
}

TEST_F(Formats, PackedRawLineHoldsWholeGroups)
{
    const std::array<unsigned, 3> cases[] = {
        {IMG_FMT_RAW10, 4000, 5008}, {IMG_FMT_RAW10, 64, 80}, {IMG_FMT_RAW10, 25, 48},
        {IMG_FMT_RAW12, 10, 32},     {IMG_FMT_RAW14, 9, 32},  {IMG_FMT_RAW8, 0, 0},
    };
    for (const auto& [format, width, expected] : cases) {
        unsigned stride = 1;
        utility->queryImageStride(format, width, 0, &stride);
        EXPECT_EQ(stride, expected) << format << ' ' << width;
    }
}

TEST_F(Formats, RawQueriesRoundTheStride)
{
    constexpr auto packed = &VornUtility::queryRAWImgFormatInfo;
    constexpr auto fullG = &VornUtility::queryRAWImgFullGInfo;
    constexpr unsigned kUntouched = 99;
    const std::string odd = "width and stride should be even number";
    const struct {
        decltype(packed) query;
        unsigned format, width, strideIn;
        unsigned result, stride, groupBytes;
        std::string error;
    } cases[] = {
        {packed, IMG_FMT_RAW8, 1000, 1251, 0, 1251, 4, odd},
        {packed, IMG_FMT_RAW10, 1000, 1256, 0, 1256, 5, ""},
        {packed, IMG_FMT_RAW10, 1000, 1250, 0, 1256, 5,
         "RAW10 STRIDE SHOULD BE MULTIPLE OF 8(1250)->(1256)"},
        {packed, IMG_FMT_RAW12, 1000, 1498, 0, 1500, 6, ""},
        {packed, IMG_FMT_RAW14, 1000, 1250, 3, 1250, kUntouched, "NOT SUPPORT imgFmt(8707)"},
        {fullG, IMG_FMT_FULLG_RAW8, 1023, 0, 0, 1008, kUntouched, odd},
        {fullG, IMG_FMT_FULLG_RAW10, 1022, 0, 0, 960, kUntouched, ""},
        {fullG, IMG_FMT_FULLG_RAW12, 1022, 0, 0, 992, kUntouched, ""},
        {fullG, IMG_FMT_FULLG_RAW14, 1000, 2, 3, 2, kUntouched, "NOT SUPPORT imgFmt(8711)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.format);
        host::clearLog();
        unsigned stride = row.strideIn;
        unsigned groupBytes = kUntouched;
        EXPECT_EQ((*utility.*row.query)(row.format, row.width, stride, groupBytes), row.result);
        EXPECT_EQ(stride, row.stride);
        EXPECT_EQ(groupBytes, row.groupBytes);

        const std::string name =
            row.query == packed ? "[queryRAWImgFormatInfo]" : "[queryRAWImgFullGInfo]";
        EXPECT_EQ(errorLines(), std::vector(row.error.empty() ? 0 : 1, name + row.error));
    }
}

TEST_F(Formats, ImageProcessOnlyLogsAndOnlyWithTheDebugSwitch)
{
    std::array<uint8_t, 4> pixels{1, 2, 3, 4};
    const XMEM_BUF_INFO source{.size = 2, .virtAddr = vorn::toAddress(&pixels[0])};
    const XMEM_BUF_INFO destination{.size = 2, .virtAddr = vorn::toAddress(&pixels[2])};
    host::enableDebugLines();
    EXPECT_EQ(utility->imageProcess(0x14, 4, 1, 1, 90, 1, source, destination, 0, 0), 0u);
    EXPECT_THAT(debugLines(), IsEmpty());

    host::setProperty("vendor.debug.vorn.util.log", 1);
    delete VornUtility::createInstance();
    EXPECT_EQ(utility->imageProcess(0x14, 4, 1, 1, 90, 1, source, destination, 0, 0), 0u);
    EXPECT_THAT(debugLines(), ElementsAre("[createInstance]createInstance",
                                          "[imageProcess]Informat(0x14), Outformat(0x4)",
                                          "[imageProcess]srcImgW(1), srcImgH(1)",
                                          "[imageProcess]orientaion(90) ,flip(1)",
                                          StartsWith("[imageProcess]srcImem: size(2), vir(0x"),
                                          StartsWith("[imageProcess]dstImem: size(2), vir(0x"),
                                          "[deallocBuffer]free a null buffer",
                                          "[deallocBuffer]free a null buffer", "[imageProcess]-"));
    EXPECT_THAT(pixels, ElementsAre(1, 2, 3, 4));
}

// The thread sanitizer is the judge of this one.
TEST_F(Formats, RulesMayRunWhileAnotherUtilityIsCreated)
{
    std::thread creator{[] { delete VornUtility::createInstance(); }};
    unsigned size = 0;
    EXPECT_EQ(utility->queryImageSize(IMG_FMT_YUY2, 2, 2, size), 0u);
    creator.join();
}

} // namespace
