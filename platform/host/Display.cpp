/*
 * Plays the display: it answers frame-buffer and overlay requests from the panel's description and
 * records those it accepts. An overlay layer takes two steps, first stored as sent and then, on
 * the trigger request, shown. The shown state is what overlayShows() compares with a buffer's
 * device address when that buffer is freed. Screen memory is one block, created on first use.
 */
#include "Machine.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace host {
namespace {

constexpr size_t kRequestsKept = 256;

// Without an explicit size there is room for two pages. At 1280 lines, a virtual width of 736 and
// 32 bits, a page takes 1280 x 736 x 4 = 3768320 bytes, and the memory 7536640.
uint32_t memoryBytesOf(const Panel& panel)
{
    const uint32_t pageBytes = panel.height * panel.virtualWidth * (panel.bitsPerPixel / 8);
    return panel.memoryBytes != 0 ? panel.memoryBytes : 2 * pageBytes;
}

fb_var_screeninfo screenOf(const Panel& panel)
{
    fb_var_screeninfo screen{};
    screen.xres = panel.width;
    screen.yres = panel.height;
    screen.xres_virtual = panel.virtualWidth;
    screen.yres_virtual = panel.height;
    screen.bits_per_pixel = panel.bitsPerPixel;
    return screen;
}

} // namespace

SharedMemory& Machine::displayMemory() const
{
    auto& memory = (*this)->displayMemory;
    if (!memory)
        memory = std::make_unique<SharedMemory>(memoryBytesOf((*this)->phone.panel));
    return *memory;
}

int controlDisplay(const Machine& machine, unsigned long request, void* argument)
{
    DisplayRequest received{request, {}, {}};
    switch (request) {
    case FBIOGET_FSCREENINFO:
        *static_cast<fb_fix_screeninfo*>(argument) = {};
        static_cast<fb_fix_screeninfo*>(argument)->smem_len = memoryBytesOf(machine->phone.panel);
        break;
    case FBIOGET_VSCREENINFO:
        *static_cast<fb_var_screeninfo*>(argument) = screenOf(machine->phone.panel);
        break;
    case FBIOPUT_VSCREENINFO:
        std::memcpy(&received.screen, argument, sizeof received.screen);
        // The virtual height comes from the request itself, not from the panel. With yres 1280, a
        // yoffset of 1280 passes if the caller also raises yres_virtual to 2560.
        if (received.screen.yoffset + received.screen.yres > received.screen.yres_virtual)
            return failWith(EINVAL);
        break;
    case QELFB_SET_VIDEO_LAYERS:
    case QELFB_SET_VIDEO_LAYERS_2:
        std::memcpy(&received.layer, argument, sizeof received.layer);
        machine->layers[received.layer.layerId].sent = received.layer;
        machine->layers[received.layer.layerId].pending = true;
        break;
    case QELFB_TRIG_OVERLAY_OUT:
        // A layer without new settings keeps what it shows. Clearing the mark makes a second
        // trigger change nothing.
        for (auto& [number, layer] : machine->layers) {
            if (std::exchange(layer.pending, false))
                layer.shown = layer.sent;
        }
        break;
    default:
        return failWith(ENOTTY);
    }

    auto& requests = machine->displayRequests;
    // At 512 entries the oldest 256 go in one move, so the latest 256 remain available. Refused
    // requests have returned before this point and are not recorded.
    if (requests.size() == 2 * kRequestsKept)
        requests.erase(requests.begin(), requests.begin() + kRequestsKept);
    requests.push_back(received);
    return 0;
}

// Once the display fails a request, the kit has no way left to take a layer down, and must still
// free what that layer showed rather than leak it. So the display is held to no layer until it
// takes new ones.
void refuseDisplayRequest(const Machine& machine)
{
    for (auto& [number, layer] : machine->layers)
        layer.shown.layerEnable = 0;
}

// A layer names its buffer by the device address, which a phone's display engine reads from.
bool overlayShows(const Machine& machine, const IonBufferInfo& buffer)
{
    if (buffer.deviceAddress == 0)
        return false;
    for (const auto& [number, layer] : machine->layers) {
        const vornOvlLayer_s& shown = layer.shown;
        // The subtraction follows the lower-bound check, so it cannot wrap, as address plus size
        // might.
        if (shown.layerEnable != 0 && shown.bufPA >= buffer.deviceAddress &&
            shown.bufPA - buffer.deviceAddress < buffer.size)
            return true;
    }
    return false;
}

std::vector<DisplayRequest> takeDisplayRequests()
{
    const Machine machine;
    return std::exchange(machine->displayRequests, {});
}

std::span<uint8_t> frameBufferMemory()
{
    // The lock ends with this statement, but the span stays valid until the display memory is
    // dropped, as reset() does.
    return Machine{}.displayMemory().bytes();
}

} // namespace host
