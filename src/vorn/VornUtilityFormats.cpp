// The preview and capture sizes, and the size and line rules of each image format.
// All arithmetic is unsigned 32-bit, and wraps.
#include "vorn/VornUtilityLog.h"
#include "vorn/VornUtilityRaw.h"

#include <algorithm>
#include <iterator>

using namespace vorn;

namespace {

// Picks preview and capture sizes from fixed ladders, and works out image sizes and line lengths
// from tables keyed by format code. The public queries at the end look up a rung or a rule, do
// integer arithmetic on it and write the result through their reference or pointer arguments. The
// two RAW queries share queryRaw(), which does the lookup and logging and leaves the arithmetic to
// a lambda. No state is kept between calls, so the queries can come in any order. The rounding
// helpers divide by the multiple, which therefore must not be zero.
constexpr uint32_t roundDown(uint32_t value, uint32_t multiple)
{
    return value / multiple * multiple;
}

// Adding multiple - 1 carries a value that is not yet a multiple past the next one: for 10 and 8
// the sum 17 rounds down to 16, while 16 gives 23 and stays 16. A value within multiple - 1 of the
// 32-bit limit wraps to 0.
constexpr uint32_t roundUp(uint32_t value, uint32_t multiple)
{
    return roundDown(value + multiple - 1, multiple);
}

// ---- Size ladders. A width below the first rung gets the last one.

struct Size {
    uint32_t width;
    uint32_t height;
};

// Widths have to ascend, because previewSizeFor() keeps the last rung that fits, and the final
// entry doubles as the fallback.
constexpr Size kPreviewSizes[] = {{320, 240}, {640, 480}, {800, 600}, {960, 540}, {1280, 720}};
constexpr uint32_t kPreviewAlignment = 2;

constexpr Size kCaptureSizes[] = {{320, 240},   {640, 480},   {1024, 768},  {1280, 960},
                                  {1600, 1200}, {2048, 1536}, {2560, 1920}, {3264, 2448}};
// Each rung is already a multiple of 16 in both directions, so the rounding in queryCapSize()
// changes nothing unless a rung is added that is not.
constexpr uint32_t kCaptureAlignment = 16;

/// The widest rung that fits.
Size previewSizeFor(uint32_t width)
{
    Size chosen = *std::rbegin(kPreviewSizes);
    // The loop does not stop at the first match; later rungs overwrite earlier ones. Width 1000
    // passes 320, 640 and 800 and ends at 960x540, while width 200 matches nothing and keeps
    // 1280x720.
    for (const Size& rung : kPreviewSizes) {
        if (rung.width <= width)
            chosen = rung;
    }
    return chosen;
}

/// The rung of exactly that size, or else the first wider one.
Size captureSizeFor(uint32_t width, uint32_t height)
{
    // Without this test a width of 200 would get 320x240, the first wider rung, and not the last
    // one.
    if (width >= kCaptureSizes[0].width) {
        for (const Size& rung : kCaptureSizes) {
            // A matching width with another height moves on to the next rung: 1280x960 returns
            // itself, but 1280x720 returns 1600x1200. When no wider rung exists, as for 3264x2000
            // or a width of 4000, the loop ends and the last rung is used.
            if (rung.width > width || (rung.width == width && rung.height == height))
                return rung;
        }
    }
    return *std::rbegin(kCaptureSizes);
}

// ---- Formats

// Android's pixel formats that the kit has rules for but does not use itself.
constexpr uint32_t kRgba8888 = 1;
constexpr uint32_t kRgbx8888 = 2;
constexpr uint32_t kRgb888 = 3;
constexpr uint32_t kRgb565 = 4;
constexpr uint32_t kBgra8888 = 5;
constexpr uint32_t kYCbCr422Sp = 0x10;
constexpr uint32_t kYCrCb420Sp = 0x11;
constexpr uint32_t kY8 = 0x20203859;
constexpr uint32_t kYv12 = 0x32315659;

/// The line lengths of planes 1 and 2. That of plane 0 is always the width.
enum class Planes {
    Alike,      ///< The width, for both.
    One,        ///< There are none.
    Two,        ///< Plane 1 has the width, and there is no plane 2.
    HalfChroma, ///< Half the width, for both.
};

// The ratio is kept as two integers so that one and a half bytes per pixel, written 3 and 2, needs
// no floating point.
struct FormatRule {
    uint32_t format;
    uint32_t bytes;  ///< So many bytes hold...
    uint32_t pixels; ///< ...so many pixels.
    Planes planes;
};

// Codes without a name are the platform's own; these rules are all that is known of them.
constexpr FormatRule kFormatRules[] = {
    {kRgba8888, 4, 1, Planes::Alike},
    {kRgbx8888, 4, 1, Planes::Alike},
    {kBgra8888, 4, 1, Planes::Alike},
    {kRgb888, 3, 1, Planes::Alike},
    {kRgb565, 2, 1, Planes::One},
    {kYCbCr422Sp, 2, 1, Planes::HalfChroma},
    {kYCrCb420Sp, 3, 2, Planes::Two},
    {kY8, 1, 1, Planes::One},
    {kYv12, 3, 2, Planes::HalfChroma},
    {IMG_FMT_YUY2, 2, 1, Planes::One},
    {IMG_FMT_YUV422I_2000, 2, 1, Planes::One},
    {IMG_FMT_YUV422I_2001, 2, 1, Planes::One},
    {IMG_FMT_YUV422I_2002, 2, 1, Planes::One},
    {0x1000, 3, 2, Planes::Two},
    {0x2003, 2, 1, Planes::HalfChroma},
    {0x2004, 3, 2, Planes::Two},
    {0x2005, 3, 2, Planes::Two},
    {0x2006, 2, 1, Planes::HalfChroma},
    {0x2007, 3, 2, Planes::HalfChroma},
    {0x2100, 4, 1, Planes::Alike},
    {0x2300, 1, 4, Planes::Alike},
};

struct PackedRawRule {
    uint32_t format;
    uint32_t bytes;  ///< So many bytes hold...
    uint32_t pixels; ///< ...so many pixels.
    uint32_t strideMultiple;
};

// 14-bit RAW has a line length and no other rule.
constexpr PackedRawRule kPackedRawRules[] = {
    {IMG_FMT_RAW8, 1, 1, 1},
    {IMG_FMT_RAW10, 5, 4, 8},
    {IMG_FMT_RAW12, 3, 2, 4},
};
constexpr uint32_t kRawLineAlignment = 16;

struct FullGRule {
    uint32_t format;
    uint32_t strideMultiple;
};

// These rows carry no bytes-to-pixels ratio, and queryImageSize() does not search them.
constexpr FullGRule kFullGRules[] = {
    {IMG_FMT_FULLG_RAW8, 16},
    {IMG_FMT_FULLG_RAW10, 64},
    {IMG_FMT_FULLG_RAW12, 32},
};

// The array length is deduced, so a new row needs no other edit. The result points into the table,
// or is null for an unknown format; with duplicate rows the first wins.
template <typename Rule, size_t Count>
const Rule* findRule(const Rule (&rules)[Count], uint32_t format)
{
    const Rule* found =
        std::find_if(rules, rules + Count, [&](const Rule& rule) { return rule.format == format; });
    return found != rules + Count ? found : nullptr;
}

uint32_t packedRawLineBytes(const Log& log, uint32_t format, uint32_t width)
{
    // This relies on the RAW8, RAW10, RAW12 and RAW14 codes being consecutive: an offset of 1 from
    // RAW8 gives 10 bits. The range test in queryImageStride() keeps other formats out.
    const uint32_t bits = 8 + 2 * (format - IMG_FMT_RAW8);
    const uint32_t pixels = roundUp(width, kPixelsPerRawGroup);
    // Adding 7 before the division counts a partly filled byte as a whole one. With 1008 pixels at
    // 10 bits the line takes 1260 bytes, which the next step pads to 1264.
    const uint32_t bytes = bits == 8 ? pixels : roundUp((pixels * bits + 7) / 8, 2);
    const uint32_t aligned = roundUp(bytes, kRawLineAlignment);
    if (aligned != bytes)
        VORN_UTILITY_LOGD(log, "constraint: align xsize(%d/%d)\n", bytes, aligned);
    return aligned;
}

uint32_t planeLinePixels(uint32_t format, uint32_t width, uint32_t plane)
{
    const FormatRule* rule = findRule(kFormatRules, format);
    // A format without a rule is treated as having full-width lines in whatever plane is asked
    // for, and is not reported as an error.
    if (plane == 0 || !rule)
        return width;

    switch (rule->planes) {
    case Planes::One:
        return 0;
    case Planes::Two:
        return plane == 1 ? width : 0;
    case Planes::HalfChroma:
        // Halving rounds down, so a width of 641 gives 320.
        return width / 2;
    case Planes::Alike:
        break;
    }
    return width;
}

/// What the two RAW queries have in common. `apply` sets the outputs from the format's rule.
template <typename Rule, size_t Count, typename Apply>
uint32_t queryRaw(const Log& log, const Rule (&rules)[Count], uint32_t format, uint32_t width,
                  const uint32_t& stride, const uint32_t& groupBytes, Apply apply)
{
    // Both stride and groupBytes refer to the caller's outputs, which apply() changes, so the
    // closing log line shows the new values. Passing them by value would log the old ones twice.
    VORN_UTILITY_LOGD(log, "imgFmt(0x%x), u4ImgWidth(%u), u4Stride(%u), pixel_byte(%u)", format,
                      width, stride, groupBytes);
    // An odd value is only logged, and the query goes on. The stride is read here, so the caller
    // must have set it even when the format's rule replaces it.
    if (width % 2 != 0 || stride % 2 != 0)
        VORN_LOGE(log, "width and stride should be even number");

    const Rule* rule = findRule(rules, format);
    // The outputs have not been touched at this point, so an unsupported format leaves them as
    // they came in.
    if (!rule) {
        VORN_LOGE(log, "NOT SUPPORT imgFmt(%u)", format);
        return VORN_RET_INVALID;
    }
    apply(*rule);

    VORN_UTILITY_LOGD(log, "X:imgFmt(0x%x), u4ImgWidth(%u), u4Stride(%u), pixel_byte(%u)", format,
                      width, stride, groupBytes);
    return VORN_RET_OK;
}

} // namespace

namespace NSVORN {

void VornUtility::queryPrvSize(unsigned& width, unsigned& height)
{
    const Log log{kUtilityName, __func__};
    VORN_UTILITY_LOGD(log, "oriW(%u), oriH(%u)", width, height);
    // Only the width chooses the rung; the incoming height is logged and then replaced.
    const Size size = previewSizeFor(width);
    VORN_UTILITY_LOGD(log, "before ROUND_TO_2X - oriW(%u),oriH(%u)", size.width, size.height);
    width = roundDown(size.width, kPreviewAlignment);
    height = roundDown(size.height, kPreviewAlignment);
    VORN_UTILITY_LOGD(log, "X - oriW(%u),oriH(%u)", width, height);
}

void VornUtility::queryCapSize(unsigned& width, unsigned& height)
{
    const Log log{kUtilityName, __func__};
    VORN_UTILITY_LOGD(log, "oriW(%u),oriH(%u)", width, height);
    const Size size = captureSizeFor(width, height);
    VORN_UTILITY_LOGD(log, "before align 16x - oriW(%u),oriH(%u)", size.width, size.height);
    width = roundDown(size.width, kCaptureAlignment);
    height = roundDown(size.height, kCaptureAlignment);
    VORN_UTILITY_LOGD(log, "X - oriW(%u),oriH(%u)", width, height);
}

uint32_t VornUtility::queryRAWImgFormatInfo(unsigned imgFmt, unsigned u4ImgWidth,
                                            unsigned& u4Stride, unsigned& pixel_byte)
{
    const Log log{kUtilityName, __func__};
    const auto apply = [&](const PackedRawRule& rule) {
        // The stride passed in is the starting point here, not the width: 1250 becomes 1256 for
        // RAW10 and 1252 for RAW12, and RAW8, with a multiple of 1, keeps it.
        const uint32_t aligned = roundUp(u4Stride, rule.strideMultiple);
        if (aligned != u4Stride && imgFmt == IMG_FMT_RAW10)
            VORN_LOGE(log, "RAW10 STRIDE SHOULD BE MULTIPLE OF 8(%u)->(%u)", u4Stride, aligned);
        if (aligned != u4Stride && imgFmt == IMG_FMT_RAW12) {
            VORN_UTILITY_LOGD(log, "RAW12 STRIDE SHOULD BE MULTIPLE OF 4(%u)->(%u)", u4Stride,
                              aligned);
        }
        u4Stride = aligned;
        // Multiplying first matters, since 5 / 4 on its own would be cut to 1.
        pixel_byte = kPixelsPerRawGroup * rule.bytes / rule.pixels;
    };
    return queryRaw(log, kPackedRawRules, imgFmt, u4ImgWidth, u4Stride, pixel_byte, apply);
}

uint32_t VornUtility::queryRAWImgFullGInfo(unsigned imgFmt, unsigned u4ImgWidth, unsigned& u4Stride,
                                           unsigned& pixel_byte)
{
    const Log log{kUtilityName, __func__};
    const auto apply = [&](const FullGRule& rule) {
        // Unlike the packed query, this one derives the stride from the width and ignores the
        // value passed in: a width of 1000 gives 960 for the 10-bit format and 992 for the other
        // two.
        u4Stride = roundDown(u4ImgWidth, rule.strideMultiple);
    };
    return queryRaw(log, kFullGRules, imgFmt, u4ImgWidth, u4Stride, pixel_byte, apply);
}

uint32_t VornUtility::queryImageSize(unsigned imgFormat, unsigned width, unsigned height,
                                     unsigned& size)
{
    const Log log{kUtilityName, __func__};
    VORN_UTILITY_LOGD(log, "imgFormat(0x%x)", imgFormat);

    if (const FormatRule* rule = findRule(kFormatRules, imgFormat)) {
        // The division comes last and covers the whole frame, so 640x480 at 3 bytes per 2 pixels
        // gives 460800.
        size = width * height * rule->bytes / rule->pixels;
    } else if (const PackedRawRule* raw = findRule(kPackedRawRules, imgFormat)) {
        // For RAW10 at 1001x10 a line is 1251 bytes and the image 12510, where dividing once for
        // the whole frame would give 12512.
        size = width * raw->bytes / raw->pixels * height; // Each line is rounded down on its own.
    } else {
        // Zero replaces whatever the caller held, so a failed query cannot pass for an earlier
        // size.
        size = 0;
        VORN_LOGE(log, "cannot calculate image size");
        return VORN_RET_INVALID;
    }

    VORN_UTILITY_LOGD(log, "-");
    return VORN_RET_OK;
}

uint32_t VornUtility::queryImageStride(unsigned imgFormat, unsigned width, unsigned plane,
                                       unsigned* stride)
{
    const Log log{kUtilityName, __func__};
    VORN_UTILITY_LOGD(log, "imgFormat(0x%x)", imgFormat);
    // The unit of the result depends on this test: packed RAW gets bytes per line and ignores the
    // plane, while other formats get pixels. The caller must supply a valid stride pointer, as it
    // is written without a check.
    const bool isPackedRaw = imgFormat >= IMG_FMT_RAW8 && imgFormat <= IMG_FMT_RAW14;
    *stride = isPackedRaw ? packedRawLineBytes(log, imgFormat, width)
                          : planeLinePixels(imgFormat, width, plane);
    VORN_UTILITY_LOGD(log, "-");
    return VORN_RET_OK;
}

} // namespace NSVORN
