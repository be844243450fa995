#pragma once

#include <utility>

namespace vorn {

/// Runs an action when its scope is left, by whichever path, unless it was dismissed.
template <typename Action>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Action action) : mAction{std::move(action)} {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    ~ScopeExit()
    {
        if (mArmed)
            mAction();
    }

    void dismiss() { mArmed = false; }

private:
    Action mAction;
    bool mArmed = true;
};

} // namespace vorn
