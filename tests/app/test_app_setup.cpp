// The application's names as the window system sees them: every window's
// title is the one the window gives itself, with nothing appended.
#include "app/app_setup.h"
#include "core/version.h"
#include "login/login_window.h"
#include "platform/platform.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// The title the display holds for the shown top-level window |w|.
QString x_title_of(const QWidget& w) {
    const auto id = static_cast<NativeWindowId>(w.winId());
    QString found;
    test::wait_until(
        [&] {
            for (const ForeignWindow& f : list_visible_windows())
                if (f.id == id) found = f.title;
            return !found.isEmpty();
        },
        5000);
    return found;
}

// Restores the test program's names.
struct NamesGuard {
    QString app = QCoreApplication::applicationName();
    QString org = QCoreApplication::organizationName();
    ~NamesGuard() {
        QCoreApplication::setApplicationName(app);
        QCoreApplication::setOrganizationName(org);
    }
};

}  // namespace

TEST(AppSetup, NamesAreTheApplicationsAndDisplaysName) {
    NamesGuard guard;
    set_application_names();
    EXPECT_EQ(QCoreApplication::applicationName(), QString::fromUtf8(APP_NAME));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString::fromUtf8(APP_NAME));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("orvu"));
}

// The login window's title, a dialog's and the main window's reach the
// display as given: none gains a second " — orvu Player".
TEST(AppSetup, WindowTitlesReachTheDisplayAsTheyAreGiven) {
    NamesGuard guard;
    test::ScopedAppDir dir;
    set_application_names();
    const QString dialog_title = QStringLiteral("Ayarlar");
    const QString titles[] = {login_window_title(), QString::fromUtf8(APP_NAME), dialog_title};
    for (const QString& title : titles) {
        QWidget w;
        w.setWindowTitle(title);
        w.resize(200, 120);
        w.show();
        EXPECT_EQ(x_title_of(w).toStdString(), title.toStdString());
    }
    QDialog d;
    d.setWindowTitle(dialog_title);
    d.show();
    EXPECT_EQ(x_title_of(d).toStdString(), dialog_title.toStdString());

    LoginWindow login;
    login.show();
    EXPECT_EQ(x_title_of(login).toStdString(), std::string("orvu Player - Giriş"));
}
