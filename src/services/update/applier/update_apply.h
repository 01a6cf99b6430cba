#pragma once
// The applier's work, run in its own process after the program has quit:
// wait for the program to end, check the package again, extract it, stage a
// copy of the install folder with the new files over it, swap the staged
// folder in, clean up and start the program. A failure before the swap
// leaves the old install whole, and the old version is started again.
// With a progress window (ApplyHooks::view) every step shows its status, the
// bar and the size text, and the window is kept responsive while it works.
#include "services/update/applier/update_progress.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvu {

struct ApplyPlan {
    QString package;          // in its private work folder
    QString signature;        // Base64, from the manifest
    QString public_key;       // Base64, the program's build key
    QString offered_version;
    QString install_dir;
    QString program = QStringLiteral("orvu-player");  // file name inside install_dir
    QString work_dir;         // the private folder holding the package
    QString log_path;
    qint64 wait_pid = 0;      // the program that must end first (0: none)
    int wait_ms = 25000;      // after this the applier goes on anyway
    int fail_pause_ms = 6000; // how long a failure is shown before the old version starts
};

// The applier's command line, and back.
QStringList applier_arguments(const ApplyPlan& plan);
std::optional<ApplyPlan> parse_applier_arguments(const QStringList& args, QString* error);

struct ApplyHooks {
    std::function<void(int ms)> pause;  // without a window; default: sleep
    // Starts the program detached; default QProcess::startDetached.
    std::function<bool(const QString& program, const QString& working_dir)> start;
    int copy_attempts = 21;
    int retry_pause_ms = 300;
    // The progress window, or null for the silent form. With one, waits and
    // pauses pump its events (PumpFor) instead of |pause|.
    UpdateProgressView* view = nullptr;
};

struct ApplyOutcome {
    bool applied = false;    // the new files are in place
    bool restarted = false;  // a program (new or old) was started
    QString error;           // why it failed
};

// The steps from the wait for the program to the start of the new (or, after
// a failure, the old) version; the caller logs the run's first and last lines.
ApplyOutcome run_apply(const ApplyPlan& plan, const ApplyHooks& hooks = {});

// Appends "HH:mm:ss  text" to |log_path| in UTF-8.
void append_update_log(const QString& log_path, const QString& text);

}  // namespace orvu
