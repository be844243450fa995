// Properties live in the environment: "vendor.camera.vorn.debug" is VENDOR_CAMERA_VORN_DEBUG.
#include "Machine.h"

#include <platform/Properties.h>

#include <cctype>
#include <cstdlib>

namespace {

// A fixed array, because the kit reads a property for every frame.
std::array<char, 128> variableFor(const char* key)
{
    std::array<char, 128> name{};
    for (size_t i = 0; key[i] != '\0' && i + 1 < name.size(); ++i)
        name[i] = key[i] == '.' ? '_' : static_cast<char>(std::toupper(key[i]));
    return name;
}

} // namespace

int32_t NSCam::Utils::Properties::property_get_int32(const char* key, int32_t defaultValue)
{
    const host::Machine machine; // Keeps setProperty() out.
    const char* text = std::getenv(variableFor(key).data());
    if (!text)
        return defaultValue;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 0);
    return end == text ? defaultValue : static_cast<int32_t>(value);
}

void host::setProperty(const char* key, int value)
{
    const Machine machine;
    const std::string& variable = machine->propertyVariables.emplace_back(variableFor(key).data());
    setenv(variable.c_str(), std::to_string(value).c_str(), 1);
}
