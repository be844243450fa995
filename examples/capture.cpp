// Captures one RAW frame from the main sensor and saves it as capture.pgm.
#include <vorn/VornIF.h>
#include <vorn/VornUtility.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr const char* kPicturePath = "capture.pgm";
constexpr uint32_t kFullSize = 1;

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 0;
    std::vector<uint16_t> samples; ///< Empty until an image has come.
};

// The callback has no argument for a context of ours.
Picture g_picture;

// The image is gone once this returns, so unpack it into memory of our own.
void onCapture(void* record)
{
    const RAWImg& image = static_cast<const VornCaptureRecord*>(record)->raw;
    const uint32_t bits = 8 + 2 * image.bitDepth;
    if (image.capType == VORN_CAP_YUV || bits > 12)
        return;

    std::vector<uint16_t> samples(size_t{image.imgWidth} * image.imgHeight);
    const XMEM_BUF_INFO source{.size = image.imgSize, .virtAddr = image.bufAddr};
    const XMEM_BUF_INFO destination{.size =
                                        static_cast<uint32_t>(samples.size() * sizeof(uint16_t)),
                                    .virtAddr = reinterpret_cast<uint64_t>(samples.data())};
    const std::unique_ptr<NSVORN::VornUtility> utility{NSVORN::VornUtility::createInstance()};
    if (utility && utility->rawImgUnpack(source, destination, image.imgWidth, image.imgHeight, bits,
                                         image.bufStrideByte) == VORN_RET_OK)
        g_picture = {image.imgWidth, image.imgHeight, bits, std::move(samples)};
}

// HUX_IOControl only says that a command was passed on, so it is the image that proves success.
template <typename Input>
bool send(uint32_t command, Input input)
{
    HUX_IOCONTROL_PARAM param{};
    param.pInBuf = reinterpret_cast<uint8_t*>(&input);
    param.inLen = sizeof input;
    return HUX_IOControl(command, &param) == 1;
}

uint32_t query(uint32_t command)
{
    uint32_t value = 0;
    HUX_IOCONTROL_PARAM param{};
    param.pOutBuf = reinterpret_cast<uint8_t*>(&value);
    param.outLen = sizeof value;
    HUX_IOControl(command, &param);
    return value;
}

bool previewAndCapture()
{
    if (!send(VORN_CMD_PREVIEW_START, VORN_PRV_START_PARAM{}))
        return false;
    std::printf("Asked for a preview; test-pattern checksum 0x%08x\n",
                query(VORN_CMD_GET_CHECKSUM));

    VORN_CAPTURE_PARAM capture{};
    capture.mode = kFullSize;
    capture.format = VORN_CAP_PURE_RAW10;
    capture.callback = onCapture;
    return send(VORN_CMD_CAPTURE, capture) && !g_picture.samples.empty();
}

// A PGM sample is one byte up to 255, otherwise two with the high one first.
bool savePicture(const Picture& picture)
{
    std::ofstream file{kPicturePath, std::ios::binary};
    file << "P5\n"
         << picture.width << ' ' << picture.height << '\n'
         << (1 << picture.bits) - 1 << '\n';
    for (const uint16_t sample : picture.samples) {
        if (picture.bits > 8)
            file.put(static_cast<char>(sample >> 8));
        file.put(static_cast<char>(sample));
    }
    file.close();
    return !file.fail();
}

int fail(const char* why)
{
    std::fprintf(stderr, "capture: %s\n", why);
    return EXIT_FAILURE;
}

} // namespace

int main()
{
    if (!HUX_Open())
        return fail("the kit could not be opened");
    if (!HUX_Init()) {
        HUX_Close();
        return fail("the kit could not be initialised");
    }
    std::printf("Opened the kit; the sensor has %u modes\n", query(VORN_CMD_GET_SENSOR_MODE_NUM));

    const bool captured = previewAndCapture();
    HUX_DeInit();
    HUX_Close();
    if (!captured)
        return fail("no RAW image came");
    std::printf("Captured %u x %u pixels at %u bits, and shut down\n", g_picture.width,
                g_picture.height, g_picture.bits);

    if (!savePicture(g_picture))
        return fail("the picture could not be written");
    std::printf("Saved %s\n", kPicturePath);
    return EXIT_SUCCESS;
}
