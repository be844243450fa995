#include "catalogue/CatalogueTest.h"

#include <dlfcn.h>

#include <sstream>
#include <utility>

namespace {

struct ValuePrinter {
    std::ostream& out;

    void operator()(unsigned char value) { out << 'b' << int{value}; }
    void operator()(int value) { out << 'i' << value; }
    void operator()(long value) { out << 'l' << value; }
    void operator()(float value) { out << 'f' << value; }
    void operator()(NSCam::MRational value) { out << value.numerator << '/' << value.denominator; }
    void operator()(NSCam::MSize value) { out << value.w << 'x' << value.h; }

    void operator()(NSCam::MRect value)
    {
        out << '(' << value.x << ',' << value.y << ',' << value.w << ',' << value.h << ')';
    }

    void operator()(const host::MetadataEntries& nested)
    {
        const char* separator = "";
        out << '{';
        for (const std::string& entry : describe(nested))
            out << std::exchange(separator, "; ") << entry;
        out << '}';
    }
};

} // namespace

std::vector<std::string> describe(const host::MetadataEntries& entries)
{
    std::vector<std::string> texts;
    for (const auto& [tag, values] : entries) {
        std::ostringstream text;
        text << std::hex << tag << std::dec;
        for (const host::MetadataValue& value : values)
            std::visit(ValuePrinter{text << ' '}, value);
        texts.push_back(text.str());
    }
    return texts;
}

void CatalogueTest::SetUp()
{
    mLibrary = dlopen(VORN_LIBRARY_PATH, RTLD_NOW);
    ASSERT_NE(mLibrary, nullptr) << dlerror();
}

void CatalogueTest::TearDown()
{
    if (mLibrary)
        dlclose(mLibrary);
}

void* CatalogueTest::findSymbol(const std::string& symbol) const
{
    return dlsym(mLibrary, symbol.c_str());
}

Outcome CatalogueTest::build(const std::string& name, const SensorMetadataInfo* info,
                             Refusal refusal) const
{
    auto* builder = reinterpret_cast<StaticMetadataBuilder*>(findSymbol(kBuilderPrefix + name));
    if (!builder) {
        ADD_FAILURE() << name << " is not exported";
        return {};
    }

    NSCam::IMetadata container;
    host::refuseUpdate(container, refusal.nth, refusal.code);
    host::clearLog();
    const bool result = builder(container, info);
    return {result, host::entriesOf(container), host::logLines()};
}
