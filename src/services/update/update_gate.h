#pragma once
// The one transition of the start-up update step: the check's result waits
// for the splash's minimum time, and only the first result acts.
#include "core/json_io.h"

#include <functional>

namespace orvu {

class UpdateTransitionGate {
public:
    enum class Action { None, Update, Proceed };
    using UpdateFn = std::function<void(const ordered_json& manifest)>;
    using ProceedFn = std::function<void()>;

    UpdateTransitionGate(UpdateFn on_update, ProceedFn on_proceed)
        : _on_update(std::move(on_update)), _on_proceed(std::move(on_proceed)) {}

    // The minimum time has passed: a parked action runs now.
    void on_min_elapsed() {
        _min_elapsed = true;
        if (_pending != Action::None)
            _do_transition(_pending, _pending_data);
    }
    // Before the minimum time the action is parked; after it, it runs at once.
    void trigger(Action action, const ordered_json& manifest = nullptr) {
        if (!_min_elapsed) {
            _pending = action;
            _pending_data = manifest;
            return;
        }
        _do_transition(action, manifest);
    }
    bool min_elapsed() const { return _min_elapsed; }
    bool fired() const { return _fired; }
    Action pending() const { return _pending; }

private:
    void _do_transition(Action action, const ordered_json& manifest) {
        if (_fired)
            return;
        _fired = true;
        if (action == Action::Update) {
            if (_on_update)
                _on_update(manifest);
        } else if (_on_proceed) {
            _on_proceed();
        }
    }

    UpdateFn _on_update;
    ProceedFn _on_proceed;
    bool _min_elapsed = false;
    Action _pending = Action::None;
    ordered_json _pending_data;
    bool _fired = false;
};

}  // namespace orvu
