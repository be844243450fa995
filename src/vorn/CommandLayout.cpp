#include "vorn/CommandLayout.h"

#include <vorn/VornCommands.h>
#include <vorn/VornResult.h>

namespace vorn {
namespace {

struct CommandLayout {
    uint32_t code;
    uint32_t inputBytes;
    uint32_t outputBytes;
};

constexpr uint32_t kWord = sizeof(uint32_t);

constexpr CommandLayout kLayouts[] = {
    {VORN_CMD_PREVIEW_START, sizeof(VORN_PRV_START_PARAM), 0},
    {VORN_CMD_CAPTURE, sizeof(VORN_CAPTURE_PARAM), 0},
    {VORN_CMD_SET_SRC_DEV, kWord, 0},
    {VORN_CMD_SET_OPERATION_MODE, kWord, 0},
    {VORN_CMD_SET_SHUTTER_TIME, kWord, 0},
    {VORN_CMD_GET_SHUTTER_TIME, 0, kWord},
    {VORN_CMD_GET_CHECKSUM, 0, kWord},
    {VORN_CMD_GET_AF_INFO, 0, kWord},
    {VORN_CMD_GET_SENSOR_MODE_NUM, 0, kWord},
};

uint32_t checkBuffer(const Log& log, const char* name, CommandBuffer buffer, uint32_t needed)
{
    if (needed == 0)
        return VORN_RET_OK;
    if (!buffer.data) {
        VORN_LOGE(log, "%s is NULL", name);
        return VORN_RET_NULL;
    }
    if (buffer.statedLength != 0 && buffer.statedLength < needed) {
        VORN_LOGE(log, "%s is too short(%u), need(%u)", name, buffer.statedLength, needed);
        return VORN_RET_INVALID;
    }
    return VORN_RET_OK;
}

} // namespace

uint32_t checkCommandBuffers(const Log& log, uint32_t code, CommandBuffer input,
                             CommandBuffer output)
{
    for (const CommandLayout& layout : kLayouts) {
        if (layout.code != code)
            continue;
        if (auto result = checkBuffer(log, "pInBuf", input, layout.inputBytes);
            result != VORN_RET_OK)
            return result;
        return checkBuffer(log, "pOutBuf", output, layout.outputBytes);
    }
    return VORN_RET_OK;
}

} // namespace vorn
