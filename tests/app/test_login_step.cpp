// The login window as the start-up chain's login step: the window it builds,
// the hand-over flag and the sign-in it passes on.
#include "app/login_step.h"

#include "core/api.h"
#include "login/login_window.h"
#include "core/profiles.h"
#include "support/fake_panel.h"
#include "support/temp_app_dir.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace orvu;

TEST(LoginStep, BuildsTheHiddenLoginWindowAndPassesTheSignInOn) {
    test::ScopedAppDir dir;
    test::FakePanel panel("demo", "secret");
    ordered_json profiles = ordered_json::object();
    profiles["Demo"] = make_provider_profile(QStringLiteral("Demo"), QString::fromStdString(panel.base_url()),
                                             QStringLiteral("demo"), QStringLiteral("secret"));
    ASSERT_TRUE(dir.write_file(QString::fromLatin1(PROFILES_FILE_NAME), QByteArray::fromStdString(profiles.dump())));

    std::vector<std::string> events;
    ProviderClient signed_in;
    QVariantMap config;
    std::unique_ptr<LoginWindowStep> step = make_login_window_factory()([&](ProviderClient api, const QVariantMap& c) {
        events.push_back("login_success");
        signed_in = std::move(api);
        config = c;
    });
    ASSERT_NE(step->window(), nullptr);
    auto* login = qobject_cast<LoginWindow*>(step->window());
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->isVisible());

    step->set_logging_in(true);
    EXPECT_TRUE(login->is_logging_in());
    step->set_logging_in(false);
    EXPECT_FALSE(login->is_logging_in());

    auto done = std::make_shared<std::optional<bool>>();
    step->try_auto_login_async([done, &events](bool ok) {
        events.push_back(ok ? "done:true" : "done:false");
        *done = ok;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done->has_value(); }, 10000));
    EXPECT_EQ(events, (std::vector<std::string>{"login_success", "done:true"}));
    ASSERT_TRUE(signed_in);
    EXPECT_EQ(signed_in->username(), QStringLiteral("demo"));
    EXPECT_EQ(config.value(QStringLiteral("url")).toString(), QString::fromStdString(panel.base_url()));
}
