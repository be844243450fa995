// The platform's metadata container. Every operation is out of line and non-virtual, so libvorn
// works with whichever library supplies these symbols.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)

namespace NSCam {

/// Selects a push_back overload.
template <typename T>
struct Type2Type {
};

struct MRational {
    int32_t numerator;
    int32_t denominator;
};

struct MSize {
    int32_t w;
    int32_t h;
};

struct MRect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

class IMetadata {
public:
    /// Room for the implementation's own state; libvorn never looks inside.
    struct Storage {
        void* words[16];
    };

    /// A tag with its values, all of one type.
    class IEntry {
    public:
        explicit IEntry(unsigned int tag);
        ~IEntry();
        IEntry(const IEntry&) = delete;
        IEntry& operator=(const IEntry&) = delete;

        unsigned int tag() const;

        void push_back(const unsigned char& value, Type2Type<unsigned char>);
        void push_back(const int& value, Type2Type<int>);
        void push_back(const long& value, Type2Type<long>);
        void push_back(const float& value, Type2Type<float>);
        void push_back(const MRational& value, Type2Type<MRational>);
        void push_back(const MSize& value, Type2Type<MSize>);
        void push_back(const MRect& value, Type2Type<MRect>);
        /// The entry keeps a copy of the container.
        void push_back(const IMetadata& value, Type2Type<IMetadata>);

        Storage storage;
    };

    IMetadata();
    ~IMetadata();
    IMetadata(const IMetadata&) = delete;
    IMetadata& operator=(const IMetadata&) = delete;

    /// Stores a copy of the entry. Returns 0, or a nonzero code when the container refuses it.
    int update(unsigned int tag, const IEntry& entry);

    Storage storage;
};

} // namespace NSCam

#pragma GCC visibility pop
