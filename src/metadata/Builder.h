// All that a configuration header under custom/ includes. Each of those is compiled on its own, so
// keep the heavier standard headers out of this one.
//
//     VORN_BUILDER(COMMON_SENSOR_SENSOR_DRVNAME_EXAMPLE_MIPI_RAW)
//     {
//         out.add(ANDROID_SENSOR_INFO_ACTIVE_ARRAY_SIZE, {MRect{0, 0, 4208, 3120}});
//         out.add(ANDROID_SENSOR_INFO_PHYSICAL_SIZE, {4.71f, 3.49f});
//         out.add(ANDROID_SENSOR_COLOR_TRANSFORM1, IDENTITY_MATRIX);
//     }
//
// Keep each entry on one line, however long: compilers disagree about the line of a call that
// spans several, and the report of a refused entry quotes it.
#pragma once

#include "metadata/SceneTables.h"
#include "metadata/SharedLists.h"
#include "metadata/TagValues.h"
#include "metadata/Tags.h"

#include <platform/Metadata.h>
#include <vorn/VornStaticMetadata.h>

#include <cstddef>
#include <initializer_list>

namespace vorn::metadata {

/// The line number that a report quotes; normally that of the call. An entry whose report quotes
/// some other number states that number instead, and can be found by searching its header for it.
struct ReportedLine {
    int number;
};

/// One call of a builder. After a failure it ignores whatever follows, so that a configuration
/// header is a plain list of entries with no checks between them.
class Builder {
public:
    Builder(const char* name, const char* header, NSCam::IMetadata& container,
            const SensorMetadataInfo* info)
        : mName{name}, mHeader{header}, mContainer{container}, mInfo{info}
    {
    }

    /// Adds one entry. The tag decides the type of its values.
    template <typename T>
    void add(Tag<T> tag, std::initializer_list<typename Tag<T>::Value> values,
             ReportedLine line = {__builtin_LINE()})
    {
        addEntry(tag, values.begin(), values.size(), line);
    }

    /// Adds one entry with the values of a named list.
    template <typename T, size_t Count>
    void add(Tag<T> tag, const T (&values)[Count], ReportedLine line = {__builtin_LINE()})
    {
        addEntry(tag, values, Count, line);
    }

    /// The caller's record. Null if the builder has failed, and a missing record is a failure.
    [[nodiscard]] const SensorMetadataInfo* requireInfo(ReportedLine line = {__builtin_LINE()});

    bool succeeded() const { return !mFailed; }

private:
    template <typename T>
    void addEntry(Tag<T> tag, const T* values, size_t count, ReportedLine line);

    const char* mName;
    const char* mHeader;
    NSCam::IMetadata& mContainer;
    const SensorMetadataInfo* mInfo;
    bool mFailed = false;
};

} // namespace vorn::metadata

/// Defines and exports constructCustStaticMetadata_<name>. The block that follows lists its entries
/// through `out`, a Builder, and sees the names of vorn::metadata.
#define VORN_BUILDER(name)                                                                         \
    namespace vorn::metadata {                                                                     \
    static void entriesOf_##name(Builder& out);                                                    \
    }                                                                                              \
    extern "C" StaticMetadataBuilder constructCustStaticMetadata_##name;                           \
    extern "C" bool constructCustStaticMetadata_##name(NSCam::IMetadata& metadata,                 \
                                                       const SensorMetadataInfo* info)             \
    {                                                                                              \
        vorn::metadata::Builder builder{__func__, __FILE__, metadata, info};                       \
        vorn::metadata::entriesOf_##name(builder);                                                 \
        return builder.succeeded();                                                                \
    }                                                                                              \
    void vorn::metadata::entriesOf_##name([[maybe_unused]] Builder& out)
