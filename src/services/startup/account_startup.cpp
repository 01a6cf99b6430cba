// The start-up chain's account steps: ask a signed-out user to sign in, then
// pull the account's profiles, favourites and history before the login window
// reads them.
#include "core/version.h"
#include "services/account/orvu_account.h"
#include "services/account/orvu_account_dialog.h"
#include "services/account/orvu_sync.h"
#include "services/startup/startup_services.h"
#include "platform/platform.h"

#include <cstdio>

namespace orvu {

bool StartupServices::account_signed_in() { return OrvuAccount(get_user_data_dir()).is_logged_in(); }

void StartupServices::run_account_dialog() {
    OrvuAccount account(get_user_data_dir());
    OrvuAccountDialog dialog(&account, nullptr);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    apply_dark_title_bar(&dialog);
    dialog.exec_();
}

void StartupServices::bootstrap_account_data() {
    const QString dir = get_user_data_dir();
    OrvuAccount account(dir);
    OrvuSync engine(dir, &account);
    if (engine.bootstrap())
        std::fprintf(stderr, "[Sync] account data pulled at start-up\n");
}

}  // namespace orvu
