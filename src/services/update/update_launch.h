#pragma once
// Hands a downloaded package to the applier: the checks the update window
// makes before it quits (installer packages are refused on this platform,
// archives must pass every package check), then the applier started
// detached with an argument list.
#include "services/update/applier/update_apply.h"

#include <QByteArray>
#include <QString>

namespace orvu {

struct UpdateLaunch {
    bool ok = false;
    QString error_line;  // the update window's error line when !ok
    ApplyPlan plan;
    QString applier;     // the applier program's path
};

// |package| is the downloaded file; |signature| and |offered_version| come
// from the manifest; |public_key| is the build's key (update_public_key()).
UpdateLaunch prepare_update_launch(const QString& package, const QString& signature, const QString& offered_version,
                                   const QByteArray& public_key, qint64 wait_pid);

// Starts the applier detached (no shell); false with |error| set on failure.
bool start_applier(const UpdateLaunch& launch, QString* error);

}  // namespace orvu
