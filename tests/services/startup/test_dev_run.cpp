// A development run (./scripts/run) serves its own status document and
// update manifest on 127.0.0.1 and points the program at them through the
// development overrides: the start gate passes and no update is offered;
// once the overrides are removed, the build's own addresses (none by
// default) take over again and the gate fails closed.
#include "demo_services.h"

#include "core/version.h"
#include "services/status/remote_status_watch.h"
#include "services/update/update_check.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvu;

namespace {

std::optional<bool> run_gate() {
    StartupStatusCheck check;  // the real fetch, at get_remote_status_url()
    std::optional<bool> passed;
    check.when_done([&](bool ok, const ordered_json&) { passed = ok; });
    test::wait_until([&] { return passed.has_value(); }, 15000);
    return passed;
}

}  // namespace

TEST(DevelopmentRun, GatePassesOnItsLoopbackDocument) {
    test::ScopedAppDir app;
    set_development_run_override(1);
    test::FakeHttpServer server;
    demo::add_demo_service_routes(server, demo::DemoServiceOptions{});
    ASSERT_EQ(demo::write_service_overrides(QString::fromStdString(server.base_url())), QString());
    EXPECT_TRUE(get_remote_status_url().startsWith(QString::fromStdString(server.base_url())));

    EXPECT_EQ(run_gate(), std::optional<bool>(true));
    const RemoteControlData data = parse_remote_control_data(fetch_remote_status());
    EXPECT_FALSE(data.is_shutdown);
    EXPECT_FALSE(data.is_announcement);
    EXPECT_EQ(run_update_check(get_update_url()).kind, UpdateCheckResult::Kind::UpToDate);
    EXPECT_EQ(server.count("/orvu/update.json"), 1) << "asked, and answered with the running version";

    ASSERT_EQ(demo::clear_service_overrides(), QString());
    EXPECT_EQ(get_remote_status_url(), get_embedded_remote_url());
    EXPECT_EQ(get_update_url(), get_embedded_update_url());
    if (get_embedded_remote_url().isEmpty()) {
        EXPECT_EQ(run_gate(), std::optional<bool>(false)) << "no document: fails closed";
    }
    set_development_run_override(-1);
}
