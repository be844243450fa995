#pragma once

#include "support/HostTest.h"
#include "surfaceview/VornSurfaceView.h"

#include <memory>

enum class Mode { Overlay = 0, Mapped = 1 };

class SurfaceFixture : public HostTest {
protected:
    /// Also switches every other surface to that mode.
    static std::unique_ptr<NSVORN::VornSurfaceView> newSurface(Mode mode)
    {
        host::setProperty("vendor.camera.vornovl.disable", static_cast<int>(mode));
        return std::unique_ptr<NSVORN::VornSurfaceView>{NSVORN::VornSurfaceView::createInstance(0)};
    }

    /// Ends what went before, and goes on with an uninitialised surface on a fresh phone.
    void create(Mode mode, const host::Panel& panel = smallPhone().panel)
    {
        surface.reset();
        host::Phone phone = smallPhone();
        phone.panel = panel;
        usePhone(phone);
        surface = newSurface(mode);
    }

    /// As create(), then initialises the surface and forgets the requests that this took.
    void open(Mode mode, const host::Panel& panel = smallPhone().panel)
    {
        create(mode, panel);
        EXPECT_EQ(surface->init(), VORN_RET_OK);
        host::takeDisplayRequests();
    }

    std::unique_ptr<NSVORN::VornSurfaceView> surface;
};
