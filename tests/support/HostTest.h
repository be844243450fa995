#pragma once

#include <host/Control.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

/// The default phone with tiny, unpaced sensors and a small panel, on which everything is quick.
host::Phone smallPhone();

/// The error lines so far, without the suffix that names their source: "[init]Null ...".
std::vector<std::string> errorLines();

/// The debug lines so far. There are none before host::enableDebugLines().
std::vector<std::string> debugLines();

/// Runs a test on smallPhone(), and fails it if it leaves anything held or misuses the platform.
class HostTest : public testing::Test {
protected:
    HostTest();
    ~HostTest() override;

    /// Makes the checks that end a test, then starts afresh as the given phone.
    void usePhone(const host::Phone& phone);

    /// For a test that makes the platform refuse a release: what may be held at the next check.
    void expectLeftOver(const host::Held& held) { mLeftOver = held; }

    /// The names of the files under "/data/vendor/", sorted, and the contents of one.
    std::vector<std::string> vendorFiles() const;
    std::vector<uint8_t> readVendorFile(const std::string& name) const;

private:
    void checkPlatform();

    std::filesystem::path mRoot;
    host::Held mLeftOver;
};
