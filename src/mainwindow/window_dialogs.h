#pragma once
// The modal questions the main window's parts ask: the parental PIN, whether
// to resume, the card menu and the account dialog. Each runs its own event
// loop, in which the lists and episode data may be rebuilt: a caller holds
// no list item or reference into episode data across the call, and finds
// what it needs again afterwards. The window runs the real dialogs
// (WidgetDialogs); a part's tests give it a fake.
#include "core/watch_records.h"

#include <QPoint>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace orvu {

class OrvuAccount;

class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;

    // True when the parental PIN was entered.
    virtual bool ask_parental_pin() = 0;
    // True when the user resumes at |time_text| rather than starting over.
    virtual bool ask_resume(const QString& time_text) = 0;
    // The card menu of |entries| at |global_pos|; the entry chosen, or none.
    virtual std::optional<CardMenuEntry> run_card_menu(const std::vector<CardMenuEntry>& entries,
                                                       const QPoint& global_pos) = 0;
    // The account dialog over |account|: QDialog::Accepted or Rejected.
    virtual int run_account_dialog(OrvuAccount* account) = 0;
};

// The real dialogs, over |parent|.
class WidgetDialogs final : public WindowDialogs {
public:
    explicit WidgetDialogs(QWidget* parent) : _parent(parent) {}

    bool ask_parental_pin() override;
    bool ask_resume(const QString& time_text) override;
    std::optional<CardMenuEntry> run_card_menu(const std::vector<CardMenuEntry>& entries,
                                               const QPoint& global_pos) override;
    int run_account_dialog(OrvuAccount* account) override;

    // Test seam: what runs the account dialog instead (answers QDialog::Accepted or Rejected).
    void set_account_dialog_runner_for_tests(std::function<int(OrvuAccount*)> runner) {
        _account_dialog_runner = std::move(runner);
    }

private:
    QWidget* _parent;
    std::function<int(OrvuAccount*)> _account_dialog_runner;
};

}  // namespace orvu
