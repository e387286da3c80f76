// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// wxBase with its console application object for a whole test program: the players
// queue their notifications as wx events, which need one.
#include <memory>

#include <gtest/gtest.h>
#include <wx/init.h>

namespace miditest {

class WxBaseEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { m_init = std::make_unique<wxInitializer>(); }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};

}  // namespace miditest
