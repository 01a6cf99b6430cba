#include "mainwindow/store_notices.h"

#include "core/i18n.h"
#include "core/store_file.h"
#include "ui/confirm_dialog.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace orvu {

namespace {

constexpr int kAfterFadeInMs = 400;  // the main window fades in over 260 ms

// Tells the damage over one window: the notice opens while the window is
// visible (the start-up shows the main window more than once before its
// reveal), and an open notice is shown again each time the window shows.
class StoreDamageTeller final : public QObject {
public:
    StoreDamageTeller(QWidget* window, std::function<bool()> closing)
        : QObject(window), _window(window), _closing(std::move(closing)) {
        window->installEventFilter(this);
        QObject::connect(&StoreDamageNotice::instance(), &StoreDamageNotice::damaged, this, [this] { tell_soon(); },
                         Qt::QueuedConnection);
        // What the window's own construction still finds (its stores and
        // watch records load after this) is reported by queued signals posted
        // before this telling's own turn comes: one notice for the whole start.
        if (StoreDamageNotice::instance().has_reports()) QTimer::singleShot(0, this, [this] { tell_soon(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _window && event->type() == QEvent::Show) {
            // Kept above the window (also where no window manager stacks it).
            if (_notice)
                QTimer::singleShot(0, _notice, [n = _notice] {
                    n->show();
                    n->raise();
                });
            if (StoreDamageNotice::instance().has_reports()) tell_soon();
        }
        return false;
    }

private:
    // Reports that come together are told together: the first schedules the
    // telling, the others join it.
    void tell_soon() {
        if (_scheduled) return;
        _scheduled = true;
        QTimer::singleShot(0, this, [this] {
            _scheduled = false;
            tell();
        });
    }

    // Shown without a nested event loop (the dialog opens and returns at once).
    void tell() {
        // Told once the window is on screen (the start-up first lays it out
        // unseen, then shows it).
        if ((_closing && _closing()) || !_window->isVisible() || _window->testAttribute(Qt::WA_DontShowOnScreen))
            return;
        std::vector<StoreDamage> reports = StoreDamageNotice::instance().take_reports();
        if (reports.empty()) return;
        auto* dialog = new ModernConfirmDialog(t(QStringLiteral("store_damaged_title")),
                                               store_damage_message(reports), t(QStringLiteral("dialog_ok")),
                                               QString(), QStringLiteral("info"), _window);
        dialog->setObjectName(QStringLiteral("StoreDamageNotice"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(false);
        dialog->show();
        // Above the window once its fade-in has raised it (where no window
        // manager keeps a dialog above its window).
        QTimer::singleShot(kAfterFadeInMs, dialog, [dialog] { dialog->raise(); });
        _notice = dialog;
    }

    QWidget* _window;
    std::function<bool()> _closing;
    QPointer<QWidget> _notice;
    bool _scheduled = false;
};

}  // namespace

void tell_store_damage_over(QWidget* window, std::function<bool()> closing) {
    new StoreDamageTeller(window, std::move(closing));
}

}  // namespace orvu
