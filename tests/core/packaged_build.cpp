// Built with ORVU_PACKAGED defined, as `cmake --install` and the release
// archives build the program: the development address overrides in
// config.json / settings.json are ignored, with no test seam involved.
#include "core/version.h"
#include "support/temp_app_dir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace orvu;
using orvu::test::ScopedAppDir;

#ifndef ORVU_PACKAGED
#error "this test is built as the release build is"
#endif

TEST(PackagedBuild, IsNoDevelopmentRun) { EXPECT_FALSE(is_development_run()); }

TEST(PackagedBuild, IgnoresEveryOverrideFile) {
    const QByteArray over =
        R"({"update_url": "http://a.test/u", "remote_status_url": "http://a.test/s", "account_api_url": "http://a.test/api"})";
    ScopedAppDir app;
    ASSERT_TRUE(app.write_file("config.json", over));
    ASSERT_TRUE(app.write_file("settings.json", over));
    EXPECT_EQ(get_update_url(), get_embedded_update_url());
    EXPECT_EQ(get_remote_status_url(), get_embedded_remote_url());
    EXPECT_EQ(get_account_api_url(), get_embedded_account_url());

    const QString data_dir = app.make_install_dir_read_only();
    QDir().mkpath(data_dir);
    QFile f(QDir(data_dir).filePath("config.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(over);
    f.close();
    EXPECT_EQ(get_update_url(), get_embedded_update_url());
    EXPECT_EQ(get_remote_status_url(), get_embedded_remote_url());
}
