#pragma once

#include "base/Properties.h"
#include "support/HostTest.h"
#include "support/Scheduling.h"
#include "support/Tool.h"
#include "vorn/VornMain.h"

using host::Call;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using namespace NSVORN;

/// Drives the kit as a tool does. After the test the kit is closed, and must then hold nothing.
class KitTest : public HostTest, protected Tool {
protected:
    KitTest() { VornMain::mSensorDev = 0; }

    /// Ends the current run with the checks that end a test, and switches to a fresh phone.
    void restartOn(const host::Phone& phone = smallPhone())
    {
        closeAndDelete();
        usePhone(phone);
        VornMain::mSensorDev = 0;
        sensor = phone.sensors.empty() ? host::Sensor{} : phone.sensors[0];
    }

    void restartWith(const host::Sensor& mainSensor)
    {
        host::Phone phone = smallPhone();
        phone.sensors[0] = mainSensor;
        restartOn(phone);
    }

    void bringUp(_VORN_BYPASS_FLAG flag = VORN_BYPASS_NONE)
    {
        ASSERT_EQ(HUX_OpenBypass(flag), 1);
        ASSERT_EQ(HUX_Init(), 1);
    }

    void bringUpAndStart()
    {
        bringUp();
        ASSERT_EQ(start(), VORN_RET_OK);
    }

    /// Only a controller and a driver that are both idle get through this without a complaint.
    void expectCleanCapture()
    {
        EXPECT_EQ(state(), VORN_MAIN_IDLE);
        host::clearLog();
        EXPECT_EQ(start(), VORN_RET_OK);
        EXPECT_TRUE(isWholeFrame(capture(), sensor));
        EXPECT_THAT(errorLines(), Not(Contains(HasSubstr("State"))));
    }

    vornMainState_e state() const { return controller()->vornMainGetState(); }
    VornMain& vornMain() const { return static_cast<VornMain&>(*controller()); }

    /// The layer records among the display's recent requests.
    static std::vector<vornOvlLayer_s> takeLayers()
    {
        std::vector<vornOvlLayer_s> layers;
        for (const host::DisplayRequest& request : host::takeDisplayRequests()) {
            if (request.number == QELFB_SET_VIDEO_LAYERS)
                layers.push_back(request.layer);
        }
        return layers;
    }

    /// The phone's first sensor.
    host::Sensor sensor = smallPhone().sensors[0];
};

/// The ION buffers that an initialised kit holds.
inline constexpr int kSurfaceBuffers = 2;
inline constexpr int kPreviewBuffers = 3 * 3 + 1 + kSurfaceBuffers;

/// The window of smallPhone(), and the bytes of one picture in it.
inline constexpr uint32_t kWindowWidth = 240;
inline constexpr uint32_t kWindowHeight = 320;
inline constexpr uint32_t kWindowBytes = kWindowWidth * kWindowHeight * 2;
