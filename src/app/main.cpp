// Process entry: single instance, application set-up, the start-up chain,
// and the one clean-up that ends the process with exit code 0.
#include "app/app_setup.h"
#include "app/cleanup.h"
#include "app/login_step.h"
#include "app/main_window_step.h"
#include "app/orvu_application.h"
#include "app/services_wiring.h"
#include "app/single_instance.h"
#include "app/startup_chain.h"
#include "core/crash_log.h"
#include "platform/desktop_scale.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "services/startup/orvu_startup_services.h"
#include "ui/window_fit_guard.h"

using namespace orvu;

int main(int argc, char** argv) {
    limit_allocator_arenas();  // before any thread: libVLC's come and go with every stream
    set_early_environment();
    // The desktop's scale, read before the application object reads Qt's variables.
    const DesktopScaleDecision desktop_scale = apply_desktop_scale();
    install_crash_handlers();

    std::unique_ptr<InstanceLock> instance_lock = ensure_single_instance();
    app_cleanup().set_instance_lock(instance_lock.get());
    log_debug(QStringLiteral("1. main() basladi"));
    set_app_user_model_id(QString::fromLatin1(APP_USER_MODEL_ID));

    OrvuApplication app(argc, argv);
    forget_desktop_scale_environment(desktop_scale);
    log_debug(desktop_scale.reason);
    WindowFitGuard::install();  // every window's first size and minimum within its screen
    set_application_names();
    log_debug(QStringLiteral("2. QApplication olustu"));
    set_up_application(app);

    OrvuStartupServices services;
    StartupChain chain(services);
    wire_startup_services(services, chain);
    chain.set_login_window_factory(make_login_window_factory());
    chain.set_main_window_factory(make_main_window_factory());
    app_cleanup().set_release_resources([&chain] { chain.release_for_cleanup(); });
    install_cleanup_hooks();

    chain.begin();
    app.exec();
    app_cleanup().run();
    return 0;
}
