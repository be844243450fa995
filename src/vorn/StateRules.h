// The transition check that the controller's and the driver's state machines share.
#pragma once

#include "base/Log.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace vorn {

template <typename State>
struct StateRule {
    State state;
    const char* name;
    std::array<std::optional<State>, 4> expectedNext;
};

/// Stores `next` whatever the rules say; a transition that they do not expect is only logged.
/// `errorState` is expected from everywhere. The caller holds the state's lock.
template <typename State, size_t Count>
void changeState(const Log& log, State& current, State next, const StateRule<State> (&rules)[Count],
                 State errorState)
{
    VORN_LOGD(log, "Now(0x%04x), Next(0x%04x)", current, next);
    if (next != errorState) {
        const auto* rule = std::find_if(rules, rules + Count,
                                        [&](const auto& item) { return item.state == current; });
        if (rule == rules + Count)
            VORN_LOGE(log, "Unknown state");
        else if (std::count(rule->expectedNext.begin(), rule->expectedNext.end(), next) == 0)
            VORN_LOGE(log, "State error %s", rule->name);
    }
    current = next;
    VORN_LOGD(log, "X, state(0x%04x)", next);
}

} // namespace vorn
