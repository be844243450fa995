#include "Machine.h"

#include <host/MetadataContents.h>

#include <cerrno>

using NSCam::IMetadata;

namespace {

struct Container {
    host::MetadataEntries entries;
    unsigned updatesUntilRefusal = 0; ///< 0 when none is due.
    int refusalCode = 0;
};

Container& stateOf(const IMetadata& container)
{
    return *static_cast<Container*>(container.storage.words[0]);
}

host::MetadataEntry& stateOf(const IMetadata::IEntry& entry)
{
    return *static_cast<host::MetadataEntry*>(entry.storage.words[0]);
}

} // namespace

namespace NSCam {

IMetadata::IEntry::IEntry(unsigned int tag) : storage{{new host::MetadataEntry{tag, {}}}} {}

IMetadata::IEntry::~IEntry()
{
    delete &stateOf(*this);
}

unsigned int IMetadata::IEntry::tag() const
{
    return stateOf(*this).tag;
}

#define DEFINE_PUSH_BACK(T)                                                                        \
    void IMetadata::IEntry::push_back(const T& value, Type2Type<T>)                                \
    {                                                                                              \
        stateOf(*this).values.emplace_back(value);                                                 \
    }
DEFINE_PUSH_BACK(unsigned char)
DEFINE_PUSH_BACK(int)
DEFINE_PUSH_BACK(long)
DEFINE_PUSH_BACK(float)
DEFINE_PUSH_BACK(MRational)
DEFINE_PUSH_BACK(MSize)
DEFINE_PUSH_BACK(MRect)

void IMetadata::IEntry::push_back(const IMetadata& value, Type2Type<IMetadata>)
{
    stateOf(*this).values.emplace_back(stateOf(value).entries);
}

IMetadata::IMetadata() : storage{{new Container}} {}

IMetadata::~IMetadata()
{
    delete &stateOf(*this);
}

int IMetadata::update(unsigned int tag, const IEntry& entry)
{
    Container& container = stateOf(*this);
    if (container.updatesUntilRefusal > 0 && --container.updatesUntilRefusal == 0)
        return container.refusalCode;
    if (const host::Machine machine; machine->refusedMetadataTag == tag)
        return -EINVAL;
    container.entries.push_back({tag, stateOf(entry).values});
    return 0;
}

} // namespace NSCam

const host::MetadataEntries& host::entriesOf(const IMetadata& container)
{
    return stateOf(container).entries;
}

void host::refuseUpdate(IMetadata& container, unsigned nth, int code)
{
    stateOf(container).updatesUntilRefusal = nth;
    stateOf(container).refusalCode = code;
}

void host::refuseTagEverywhere(unsigned int tag)
{
    const Machine machine;
    machine->refusedMetadataTag = tag;
}
