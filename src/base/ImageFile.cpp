#include "base/ImageFile.h"

#include "base/Address.h"

#include <platform/System.h>
#include <vorn/VornResult.h>

#include <cstdarg>
#include <utility>

namespace vorn {

ImageFile::ImageFile(const Log& log, const char* nameFormat, ...) : mLog{log}
{
    va_list arguments;
    va_start(arguments, nameFormat);
    const int length = std::vsnprintf(mName, sizeof mName, nameFormat, arguments);
    va_end(arguments);
    if (length < 0) {
        VORN_LOGE(mLog, "[Error] %s: snprintf failed\n", mLog.function());
        mName[0] = '\0';
    }
}

ImageFile::Status ImageFile::write(uint64_t address, size_t size)
{
    mFile = sys::fopen(mName, "wb");
    if (!mFile) {
        VORN_LOGE(mLog, "Can't open file to save image");
        return mStatus;
    }

    mStatus = Status::Stored;
    const size_t written = sys::fwrite(toPointer(address), 1, size, mFile);
    if (written == 0 || written < size)
        reportIncomplete("fwrite");
    if (sys::fflush(mFile) != 0)
        reportIncomplete("fflush");
    if (sys::fsync(fileno(mFile)) != 0) {
        VORN_LOGE(mLog, "fync fail");
        mStatus = Status::NotSynced;
    }
    return mStatus;
}

uint32_t ImageFile::close()
{
    if (mFile && sys::fclose(std::exchange(mFile, nullptr)) != 0)
        reportIncomplete("fclose");
    if (mStatus == Status::NotOpened)
        return VORN_RET_NULL;
    return mStatus == Status::Stored ? VORN_RET_OK : VORN_RET_FAIL;
}

void ImageFile::reportIncomplete(const char* step)
{
    VORN_LOGE(mLog, "[Error] %s: %s failed\n", mLog.function(), step);
    if (mStatus == Status::Stored)
        mStatus = Status::Incomplete;
}

} // namespace vorn
