#pragma once
// The window's modal questions answered by the test: the PIN prompt and the
// card menu give the scripted answer, after running |during_pin| or
// |during_menu| as the user's modal loop would let the window run them.
#include "mainwindow/window_dialogs.h"

#include <functional>
#include <optional>
#include <vector>

namespace orvu::test {

class FakeWindowDialogs final : public WindowDialogs {
public:
    bool ask_parental_pin() override {
        ++pins_asked;
        if (during_pin) during_pin();
        return pin_answer;
    }
    bool ask_resume(const QString&) override { return false; }
    std::optional<CardMenuEntry> run_card_menu(const std::vector<CardMenuEntry>& entries, const QPoint&) override {
        offered = entries;
        if (during_menu) during_menu();
        return answer;
    }
    int run_account_dialog(OrvuAccount*) override { return 0; }

    bool pin_answer = false;
    int pins_asked = 0;
    std::function<void()> during_pin;

    std::optional<CardMenuEntry> answer;  // none: the menu was closed
    std::vector<CardMenuEntry> offered;
    std::function<void()> during_menu;
};

}  // namespace orvu::test
