#pragma once
// A provider client signed to a fake panel (not yet signed in), keeping its
// offline cache in a test's data folder.
#include "core/api.h"
#include "support/fake_panel.h"
#include "support/temp_app_dir.h"

#include <memory>

namespace orvu::test {

inline std::unique_ptr<XtreamAPI> panel_client(const FakePanel& panel, const ScopedAppDir& dir, int timeout_ms) {
    auto api = std::make_unique<XtreamAPI>(QString::fromStdString(panel.base_url()), QStringLiteral("demo"),
                                           QStringLiteral("secret"),
                                           ProviderCache::Paths{{dir.file_path("cache.json")}, dir.file_path("cache.json")});
    api->set_timeouts_for_tests({timeout_ms, timeout_ms, timeout_ms});
    return api;
}

}  // namespace orvu::test
