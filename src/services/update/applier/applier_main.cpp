// orvu-update-applier: started detached by the update window with an
// argument list (never through a shell); applies a downloaded package once
// the program has quit, then starts the program again. Where a display is
// at hand it shows its progress window; otherwise it works silently.
#include "services/update/applier/update_apply.h"
#include "services/update/applier/update_form.h"
#include "platform/desktop_scale.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString error;
    const auto plan = orvu::parse_applier_arguments(args, &error);
    if (!plan) {
        std::fprintf(stderr, "orvu-update-applier: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    orvu::append_update_log(plan->log_path, QStringLiteral("Script baslatildi"));

    // Qt sees none of our arguments: a value that looks like one of its own
    // options must not steer it.
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<orvu::OrvuUpdateForm> form;
    const QString no_window = orvu::update_gui_unavailable_reason();
    if (no_window.isEmpty()) {
        // The desktop's scale, as the program takes it (the program it starts
        // again decides its own).
        const orvu::DesktopScaleDecision scale = orvu::apply_desktop_scale();
        app = std::make_unique<QApplication>(qt_argc, qt_argv);
        orvu::forget_desktop_scale_environment(scale);
        form = std::make_unique<orvu::OrvuUpdateForm>();
        form->SetLogo(orvu::update_icon_path(plan->install_dir));
        form->show();
        form->Pump();
        orvu::append_update_log(plan->log_path, QStringLiteral("Pencere gosterildi"));
    } else {
        app = std::make_unique<QCoreApplication>(qt_argc, qt_argv);
        orvu::append_update_log(plan->log_path, QStringLiteral("Arayuz olusturulamadi (sessiz guncelleme): ") + no_window);
    }

    orvu::ApplyHooks hooks;
    hooks.view = form.get();
    const orvu::ApplyOutcome outcome = orvu::run_apply(*plan, hooks);
    if (form) {
        form->close();
        form.reset();
    }
    orvu::append_update_log(plan->log_path, QStringLiteral("Script bitti"));
    return outcome.applied ? 0 : 1;
}
