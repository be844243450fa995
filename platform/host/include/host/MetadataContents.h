// Reads back, and provokes, the host's metadata container.
#pragma once

#include <platform/Metadata.h>

#include <variant>
#include <vector>

namespace host {

struct MetadataEntry;
using MetadataEntries = std::vector<MetadataEntry>;
using MetadataValue = std::variant<unsigned char, int, long, float, NSCam::MRational, NSCam::MSize,
                                   NSCam::MRect, MetadataEntries>;

struct MetadataEntry {
    unsigned int tag;
    std::vector<MetadataValue> values;
};

/// Every accepted update, in order: a tag that was stored twice appears twice.
const MetadataEntries& entriesOf(const NSCam::IMetadata& container);

/// Makes the container refuse its nth update from now with `code`.
void refuseUpdate(NSCam::IMetadata& container, unsigned nth, int code);

/// Makes every container refuse this tag until the next reset(), also one that a test cannot reach.
void refuseTagEverywhere(unsigned int tag);

} // namespace host
