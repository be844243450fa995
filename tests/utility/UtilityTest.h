/*
 * Gives each test its own utility and closes it before the host fixture beneath is destroyed.
 */
#pragma once

#include "support/HostTest.h"

#include <vorn/VornUtility.h>

#include <memory>

class UtilityTest : public HostTest {
protected:
    ~UtilityTest() override { utility->uninit(); }

    std::unique_ptr<NSVORN::VornUtility> utility{NSVORN::VornUtility::createInstance()};
};
