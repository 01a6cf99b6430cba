// Shows one of the shared widgets on its own, to look at it or take a
// screenshot: orvu-ui-gallery <scene> [--save <file.png>]
// Scenes: confirm-logout, confirm-danger, info, save-failed, resume, pin-verify,
// pin-error, pin-set, brand, combo.
// --save renders the scene over the application background into a PNG
// (useful without a compositing window manager) and quits.
#include "ui/brand_logo.h"
#include "ui/combo_delegate.h"
#include "ui/dialogs.h"
#include "core/i18n.h"
#include "ui/theme.h"
#include "core/version.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

using namespace orvu;

namespace {

// with_files changes only the captions. Which images appear depends on the application directory
// in force when the board is built, so the caller sets that up first.
QWidget* brand_board(bool with_files) {
    auto* board = new QWidget();
    board->setObjectName(QStringLiteral("Board"));
    board->setStyleSheet(DARK_STYLESHEET);
    auto* row = new QHBoxLayout(board);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    // The logo and the label are created without a parent. They gain one when addLayout() joins
    // their column to the board's row, and the board then owns them.
    auto add = [&](QWidget* w, const QString& caption) {
        auto* column = new QVBoxLayout();
        column->addWidget(w, 0, Qt::AlignHCenter);
        auto* label = new QLabel(caption);
        label->setStyleSheet(QStringLiteral("color:#64748b; font-size:11px;"));
        column->addWidget(label, 0, Qt::AlignHCenter);
        row->addLayout(column);
    };
    const QString tag = with_files ? QStringLiteral("files") : QStringLiteral("painted");
    add(new UltraSidebarLogo(nullptr, 60, true, SIDEBAR_LOGO_W, SIDEBAR_LOGO_H), QStringLiteral("wordmark ") + tag);
    add(new UltraSidebarLogo(nullptr, 64), QStringLiteral("badge 64 ") + tag);
    add(new UltraSidebarLogo(nullptr, 76), QStringLiteral("badge 76 ") + tag);
    return board;
}

QWidget* combo_board() {
    auto* board = new QWidget();
    board->setStyleSheet(DARK_STYLESHEET);
    board->resize(360, 420);
    auto* column = new QVBoxLayout(board);
    column->setContentsMargins(24, 24, 24, 24);
    auto* combo = new QComboBox(board);
    // setItemDelegate() does not take ownership; passing combo as the parent is what gets the
    // delegate deleted.
    combo->setItemDelegate(new ModernComboDelegate(combo));
    combo->setFixedHeight(38);
    // Matched with names by position, so both lists need the same length and order. The name
    // becomes the visible text and the key the item's user data.
    const QStringList keys = {"default",    "name_asc",  "name_desc", "rating_desc",
                              "rating_asc", "year_desc", "year_asc"};
    const QStringList names = {"Varsayılan",        "İsim (A-Z)",          "İsim (Z-A)",
                               "Puan (Yüksek)",     "Puan (Düşük)",        "Yıl (Yeni)",
                               "Yıl (Eski) — çok uzun bir sıralama adı kesilir"};
    for (int i = 0; i < keys.size(); ++i) combo->addItem(names[i], keys[i]);
    // Index 3 is rating_desc, so the list opens with a selected entry in the middle.
    combo->setCurrentIndex(3);
    column->addWidget(combo);
    column->addStretch(1);
    // The popup is placed relative to the combo on screen, so it has to wait until main has shown
    // the board and the event loop runs. Passing combo as the context cancels the call if it is
    // destroyed first.
    QTimer::singleShot(300, combo, [combo] { combo->showPopup(); });
    return board;
}

// Returns a new widget without a parent, not yet shown, or null for an unknown name, which main
// turns into exit code 2. Texts and images are settled while the widget is built, so the language
// and application directory must be set before the call.
QWidget* make_scene(const QString& scene) {
    if (scene == QLatin1String("confirm-logout"))
        return new ModernConfirmDialog(QStringLiteral("Çıkış Yap"),
                                       QStringLiteral("Hesabınızdan çıkış yapmak istediğinize emin misiniz? "
                                                      "Kayıtlı profilleriniz silinmez."),
                                       QStringLiteral("Çıkış Yap"), QStringLiteral("Vazgeç"),
                                       QStringLiteral("logout"));
    if (scene == QLatin1String("confirm-danger"))
        return new ModernConfirmDialog(QStringLiteral("Profili Sil"),
                                       QStringLiteral("<b>Ev İnterneti</b> profili kalıcı olarak silinecek."),
                                       QStringLiteral("Sil"), QStringLiteral("Vazgeç"), QStringLiteral("danger"));
    if (scene == QLatin1String("info"))
        return new ModernConfirmDialog(QStringLiteral("Bilgi"), QStringLiteral("Yeni PIN kodunuz kaydedildi."),
                                       QStringLiteral("Tamam"), QString(), QStringLiteral("info"));
    // This scene takes its texts from t(), so it follows --en, whereas the confirm and info scenes
    // above pass fixed Turkish texts.
    if (scene == QLatin1String("save-failed"))
        return new ModernConfirmDialog(
            t(QStringLiteral("save_failed_title")),
            t(QStringLiteral("save_failed_message"),
              {{QStringLiteral("file"), QStringLiteral("/home/kullanici/.local/share/orvu Player")}}),
            t(QStringLiteral("dialog_ok")), QString(), QStringLiteral("info"));
    if (scene == QLatin1String("resume")) return new ModernResumeDialog(QStringLiteral("1:02:37"));
    if (scene == QLatin1String("pin-verify") || scene == QLatin1String("pin-error")) {
        auto* dialog = new ParentalPinDialog(QStringLiteral("verify"));
        // Runs the dialog's own validation on a text containing a letter before the window is
        // shown, so the error state is there from the first paint and needs no typing.
        if (scene == QLatin1String("pin-error")) {
            dialog->pin_input()->setText(QStringLiteral("12a"));
            dialog->validate_and_accept();
        }
        return dialog;
    }
    if (scene == QLatin1String("pin-set")) return new ParentalPinDialog(QStringLiteral("set"));
    if (scene == QLatin1String("brand")) {
        auto* board = new QWidget();
        board->setStyleSheet(DARK_STYLESHEET);
        auto* column = new QVBoxLayout(board);
        column->setContentsMargins(0, 0, 0, 0);
        // Must be built while the application directory still holds the copied brand files; the
        // steps below switch it for the second board.
        column->addWidget(brand_board(true));
        // The painted stand-ins, as without asset files.
        static QTemporaryDir empty;
        // The directory is static because the override refers to its path after this function
        // returns, and a QTemporaryDir deletes its folder when destroyed. Override and reset both
        // come before the second board is built.
        set_app_dir_override(empty.path());
        reset_brand_logo_for_tests();
        column->addWidget(brand_board(false));
        return board;
    }
    if (scene == QLatin1String("combo")) return combo_board();
    return nullptr;
}

// The scene over the application background, as a compositor would show it.
bool save_scene(QWidget* scene, const QString& path) {
    // Applies the style sheet now, so that the size read on the next line belongs to the styled
    // widget.
    scene->ensurePolished();
    // The extra 80 pixels are a margin of 40 on each side, matching the offset in drawPixmap: a
    // 360 x 420 scene gives a 440 x 500 image. A new QImage is uninitialised, so the gradient has
    // to cover all of it.
    QImage backdrop(scene->size() + QSize(80, 80), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&backdrop);
    QLinearGradient bg(0, 0, backdrop.width(), backdrop.height());
    bg.setColorAt(0, QColor(0x1e, 0x29, 0x3b));
    bg.setColorAt(1, QColor(0x0a, 0x0c, 0x10));
    p.fillRect(backdrop.rect(), bg);
    p.drawPixmap(40, 40, scene->grab());
    // Painting is finished before the image is written. The file format follows from the path's
    // suffix, and an unsupported one makes save() return false.
    p.end();
    return backdrop.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <scene> [--save file.png] [--en]\n", argv[0]);
        return 2;
    }
    // A scratch install directory (settings land there) holding the brand files.
    QTemporaryDir app_dir;
    // QFile::copy() does not create folders, so assets must exist first. A failed copy is not
    // reported; the gallery starts without that file.
    QDir().mkpath(app_dir.filePath(QStringLiteral("assets")));
    for (const char* name : {"icon.png", "logo.png", "icon.ico"}) {
        QFile::copy(QStringLiteral(ORVU_SOURCE_DIR "/assets/") + QLatin1String(name),
                    app_dir.filePath(QStringLiteral("assets/") + QLatin1String(name)));
    }
    QFile marker(app_dir.filePath(QString::fromLatin1(PORTABLE_MARKER)));  // a portable install
    // Opening for writing creates the marker as an empty file, before the override below makes
    // this directory the application's.
    if (marker.open(QIODevice::WriteOnly)) marker.close();
    set_app_dir_override(app_dir.path());
    // Accepted anywhere after the program name, and applied before make_scene because the texts
    // are looked up there.
    if (args.contains(QStringLiteral("--en"))) set_language(QStringLiteral("en"));

    QWidget* scene = make_scene(args.at(1));
    if (scene == nullptr) {
        std::fprintf(stderr, "unknown scene %s\n", qPrintable(args.at(1)));
        return 2;
    }
    const int save_at = args.indexOf(QStringLiteral("--save"));
    scene->move(60, 60);
    scene->show();
    // indexOf() gives -1 when --save is absent. The second test requires a path after it: with
    // only "brand --save" the index is 2 and the size 3, so nothing is saved and the window stays
    // open.
    if (save_at > 0 && save_at + 1 < args.size()) {
        const QString path = args.at(save_at + 1);
        // The delay gives the event loop time to lay out and paint the scene. The lambda copies
        // the pointer and the path, since path goes out of scope before it runs, and its exit()
        // supplies the value that exec() returns.
        QTimer::singleShot(400, [scene, path] {
            const bool ok = save_scene(scene, path);
            QApplication::exit(ok ? 0 : 1);
        });
    }
    // Without --save this runs until the last window is closed. app_dir lives until main returns,
    // so its files remain available throughout.
    return app.exec();
}
