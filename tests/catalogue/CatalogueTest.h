#pragma once

#include "support/HostTest.h"

#include <host/MetadataContents.h>
#include <vorn/VornStaticMetadata.h>

#include <string>
#include <vector>

inline const std::string kBuilderPrefix = "constructCustStaticMetadata_";

/// Records on whose facing all the builders agree.
inline constexpr SensorMetadataInfo kBackCamera{SensorMetadataInfo::kMountedBack, 0, 1};
inline constexpr SensorMetadataInfo kFrontCamera{SensorMetadataInfo::kMountedFront, 0, 0};
inline constexpr const SensorMetadataInfo* kNoRecord = nullptr;

/// Which update the container refuses, counted from 1, and with what.
struct Refusal {
    unsigned nth = 0;
    int code = -22;
};

/// What a caller sees of one call.
struct Outcome {
    bool result = false;
    host::MetadataEntries entries;
    std::vector<host::LogLine> log;
};

/// One text for each entry, with its tag in hexadecimal and each value's type: "f0001 i100 i6400".
/// The types are b(yte), i(nt), l(ong), f(loat), 1/2, 4x3, (0,0,4,3) and {nested; entries}.
std::vector<std::string> describe(const host::MetadataEntries& entries);

/// Has libvorn.so loaded. Builders go by their names without kBuilderPrefix.
class CatalogueTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void* findSymbol(const std::string& symbol) const;

    /// Calls a builder on an empty container.
    Outcome build(const std::string& name, const SensorMetadataInfo* info,
                  Refusal refusal = {}) const;

private:
    void* mLibrary = nullptr;
};
