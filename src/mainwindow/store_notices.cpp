#include "mainwindow/store_notices.h"

#include "core/i18n.h"
#include "core/store_file.h"
#include "core/version.h"
#include "ui/confirm_dialog.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

namespace orvu {

namespace {

constexpr int kAfterFadeInMs = 400;  // the main window fades in over 260 ms

// A notice told over one window: it opens only while the window is on
// screen (the start-up first lays the window out unseen and shows it more
// than once before its reveal), and an open notice is shown and raised again
// each time the window shows, so it never stays behind it.
class WindowNoticeTeller : public QObject {
public:
    WindowNoticeTeller(QWidget* window, std::function<bool()> closing)
        : QObject(window), _window(window), _closing(std::move(closing)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _window && event->type() == QEvent::Show) {
            // Kept above the window (also where no window manager stacks it).
            if (_notice)
                QTimer::singleShot(0, _notice, [n = _notice] {
                    n->show();
                    n->raise();
                });
            if (has_news()) tell_soon();
        } else if (watched == _window && event->type() == QEvent::WindowActivate && _notice) {
            // The window raised over everything (its reveal, a click on it):
            // the notice that is still open stays over it.
            QTimer::singleShot(0, _notice, [n = _notice] { n->raise(); });
        }
        return false;
    }

protected:
    // Something is waiting to be told.
    virtual bool has_news() const = 0;
    // Opens the notice (through open_notice) when there is something to tell.
    virtual void tell() = 0;

    bool on_screen() const {
        return !(_closing && _closing()) && _window->isVisible() && !_window->testAttribute(Qt::WA_DontShowOnScreen);
    }

    // Reports that come together are told together: the first schedules the
    // telling, the others join it.
    void tell_soon() {
        if (_scheduled) return;
        _scheduled = true;
        QTimer::singleShot(0, this, [this] {
            _scheduled = false;
            if (on_screen()) tell();
        });
    }

    // Shown without a nested event loop (the dialog opens and returns at once).
    void open_notice(const QString& name, const QString& title, const QString& text) {
        auto* dialog = new ModernConfirmDialog(title, text, t(QStringLiteral("dialog_ok")), QString(),
                                               QStringLiteral("info"), _window);
        dialog->setObjectName(name);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(false);
        dialog->show();
        // Above the window once its fade-in has raised it (where no window
        // manager keeps a dialog above its window).
        QTimer::singleShot(kAfterFadeInMs, dialog, [dialog] { dialog->raise(); });
        _notice = dialog;
    }

    void close_notice() {
        if (_notice) _notice->close();
    }

private:
    QWidget* _window;
    std::function<bool()> _closing;
    QPointer<QWidget> _notice;
    bool _scheduled = false;
};

class StoreDamageTeller final : public WindowNoticeTeller {
public:
    StoreDamageTeller(QWidget* window, std::function<bool()> closing)
        : WindowNoticeTeller(window, std::move(closing)) {
        QObject::connect(&StoreDamageNotice::instance(), &StoreDamageNotice::damaged, this, [this] { tell_soon(); },
                         Qt::QueuedConnection);
        // What the window's own construction still finds (its stores and
        // watch records load after this) is reported by queued signals posted
        // before this telling's own turn comes: one notice for the whole start.
        if (has_news()) QTimer::singleShot(0, this, [this] { tell_soon(); });
    }

private:
    bool has_news() const override { return StoreDamageNotice::instance().has_reports(); }

    void tell() override {
        std::vector<StoreDamage> reports = StoreDamageNotice::instance().take_reports();
        if (reports.empty()) return;
        open_notice(QStringLiteral("StoreDamageNotice"), t(QStringLiteral("store_damaged_title")),
                    store_damage_message(reports));
    }
};

// Changes that cannot be saved (a read-only data folder, a full disk): told
// once, and the notice goes once every file whose save failed is written.
class SaveFailureTeller final : public WindowNoticeTeller {
public:
    SaveFailureTeller(QWidget* window, std::function<bool()> closing)
        : WindowNoticeTeller(window, std::move(closing)) {
        SaveFailureNotice& notice = SaveFailureNotice::instance();
        QObject::connect(&notice, &SaveFailureNotice::save_failed, this, [this] { tell_soon(); },
                         Qt::QueuedConnection);
        QObject::connect(&notice, &SaveFailureNotice::recovered, this, [this] {
            if (!SaveFailureNotice::instance().has_failed()) close_notice();
        }, Qt::QueuedConnection);
        // A failure that came before this window existed.
        if (has_news()) QTimer::singleShot(0, this, [this] { tell_soon(); });
    }

private:
    bool has_news() const override { return SaveFailureNotice::instance().has_failed(); }

    void tell() override {
        SaveFailureNotice& notice = SaveFailureNotice::instance();
        if (!notice.claim_telling()) return;
        const QString path = notice.failed_path();
        QVariantMap args;
        const QString folder = path.isEmpty() ? get_user_data_dir() : QFileInfo(path).absolutePath();
        args.insert(QStringLiteral("file"), QDir::toNativeSeparators(folder));
        open_notice(QStringLiteral("SaveFailureNotice"), t(QStringLiteral("save_failed_title")),
                    t(QStringLiteral("save_failed_message"), args));
    }
};

}  // namespace

void tell_store_damage_over(QWidget* window, std::function<bool()> closing) {
    new StoreDamageTeller(window, std::move(closing));
}

void tell_save_failure_over(QWidget* window, std::function<bool()> closing) {
    new SaveFailureTeller(window, std::move(closing));
}

}  // namespace orvu
