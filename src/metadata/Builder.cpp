#include "metadata/Builder.h"

#include "base/Log.h"

namespace vorn::metadata {
namespace {

using NSCam::IMetadata;

constexpr const char* kLogTag = "QelCam/HalSensorList";
constexpr uint32_t kLogModule = 0x20001002;

template <typename T>
void append(IMetadata::IEntry& entry, const T& value)
{
    entry.push_back(value, NSCam::Type2Type<T>{});
}

/// Only the caller's container decides a builder's result: a field that the element refuses is
/// left out, and not reported.
template <typename T>
void addField(IMetadata& element, Tag<T> tag, const T& value)
{
    IMetadata::IEntry entry{tag.number};
    append(entry, value);
    element.update(entry.tag(), entry);
}

void append(IMetadata::IEntry& entry, const SensorMode& mode)
{
    IMetadata element;
    addField(element, PLATFORM_SENSOR_MODE_ID, mode.id);
    addField(element, PLATFORM_SENSOR_MODE_VALUE, mode.value);
    addField(element, PLATFORM_SENSOR_MODE_RECTANGLE, mode.rectangle);
    addField(element, PLATFORM_SENSOR_MODE_SIZE, mode.size);
    addField(element, ANDROID_SENSOR_ROLLING_SHUTTER_SKEW, mode.rollingShutterSkew);
    append(entry, element);
}

} // namespace

template <typename T>
void Builder::addEntry(Tag<T> tag, const T* values, size_t count, ReportedLine line)
{
    if (mFailed)
        return;

    IMetadata::IEntry entry{tag.number};
    for (size_t i = 0; i < count; ++i)
        append(entry, values[i]);

    if (const int error = mContainer.update(entry.tag(), entry); error != 0) {
        const Log log{kLogTag, mName, kLogModule};
        VORN_LOGE_AT(mHeader, line.number, log, " IMetadata::update(), tag:%d err:%d",
                     static_cast<int>(entry.tag()), error);
        mFailed = true;
    }
}

template void Builder::addEntry(Tag<uint8_t>, const uint8_t*, size_t, ReportedLine);
template void Builder::addEntry(Tag<int32_t>, const int32_t*, size_t, ReportedLine);
template void Builder::addEntry(Tag<int64_t>, const int64_t*, size_t, ReportedLine);
template void Builder::addEntry(Tag<float>, const float*, size_t, ReportedLine);
template void Builder::addEntry(Tag<MRational>, const MRational*, size_t, ReportedLine);
template void Builder::addEntry(Tag<MSize>, const MSize*, size_t, ReportedLine);
template void Builder::addEntry(Tag<MRect>, const MRect*, size_t, ReportedLine);
template void Builder::addEntry(Tag<SensorMode>, const SensorMode*, size_t, ReportedLine);

const SensorMetadataInfo* Builder::requireInfo(ReportedLine line)
{
    if (mFailed)
        return nullptr;

    if (!mInfo) {
        const Log log{kLogTag, mName, kLogModule};
        VORN_LOGE_AT(mHeader, line.number, log, " Null SensorMetadataInfo");
        mFailed = true;
    }
    return mInfo;
}

} // namespace vorn::metadata
