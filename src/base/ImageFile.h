#pragma once

#include "base/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vorn {

/// The first argument of every image file's name format.
inline constexpr const char* kImageDirectory = "/data/vendor/";

/// One image on its way to storage. Every step that fails is logged under the writer's name; what a
/// failure means is the writer's to decide.
class ImageFile {
public:
    enum class Status {
        Stored,
        NotOpened,
        NotSynced,
        Incomplete, ///< The write, the flush or the close failed.
    };

    [[gnu::format(printf, 3, 4)]] ImageFile(const Log& log, const char* nameFormat, ...);
    ~ImageFile() { close(); }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    /// Empty when the name could not be formed.
    const char* name() const { return mName; }

    /// Creates or replaces the file, then writes, flushes and syncs it. Call it once.
    Status write(uint64_t address, size_t size);

    /// Whether write() got as far as a successful sync.
    bool synced() const { return mStatus == Status::Stored || mStatus == Status::Incomplete; }

    /// Closes the file. The result is for writers whose job is the file: VORN_RET_OK only when the
    /// whole image is stored, VORN_RET_NULL when the file was not opened, otherwise VORN_RET_FAIL.
    uint32_t close();

private:
    void reportIncomplete(const char* step);

    const Log mLog;
    char mName[256] = {};
    FILE* mFile = nullptr;
    Status mStatus = Status::NotOpened;
};

} // namespace vorn
