#pragma once
// The update window: the current and the offered version, whether the update
// is mandatory, the change notes, and the buttons that postpone (optional
// update), leave the program (mandatory update) or download and apply the
// package. Start-up continues at most once, through _proceed_once.
#include "core/json_io.h"

#include <QDialog>
#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QList>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace orvu {

class ModernUpdateIcon;
class UpdateDownloadThread;

class UpdateDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateDialog)

public:
    explicit UpdateDialog(const ordered_json& update_data, std::function<void()> on_proceed_callback = {},
                          QWidget* parent = nullptr);
    ~UpdateDialog() override;

    // "Later" (the close button's): the program goes on without the update.
    void choose_later() { _on_later_clicked(); }
    // The apply button: checks the package, starts the applier and quits.
    void launch_update_and_quit() { _launch_update_and_quit(); }
    // Test seam: the download's progress as the download reports it.
    void show_download_progress_for_tests(qint64 downloaded, qint64 total, double pct) {
        _on_download_progress(downloaded, total, pct);
    }

    // Test seams: the download's trust root (a loopback peer's certificate),
    // the signing key in place of the build's, the process the applier waits
    // for, and what runs instead of quitting after the applier has started.
    void set_download_ca_file_for_tests(const QString& path) { _ca_file = path; }
    void set_public_key_for_tests(const QByteArray& key) { _public_key = key; }
    void set_apply_wait_pid_for_tests(qint64 pid) { _wait_pid = pid; }
    void set_quit_function_for_tests(std::function<void()> quit_fn) { _quit_fn = std::move(quit_fn); }

    // Test seam: what the exit path calls instead of quitting and ending the process.
    void set_exit_function_for_tests(std::function<void()> exit_fn) { _exit_fn = std::move(exit_fn); }

    bool proceeded() const { return _proceeded; }

    // The offered version, the download, and the window's widgets.
    QString new_version() const { return _new_version; }
    // The downloaded package (empty until a download has completed).
    QString downloaded_file() const { return _downloaded_file; }
    // Test seam: a package in place of a download.
    void set_downloaded_file_for_tests(const QString& path) { _downloaded_file = path; }
    ModernUpdateIcon* hero_icon() const { return _hero_icon; }
    QLabel* status_lbl() const { return _status_lbl; }
    QProgressBar* progress_bar() const { return _progress_bar; }
    QPushButton* download_btn() const { return _download_btn; }
    QPushButton* browser_btn() const { return _browser_btn; }
    QWidget* notes_box() const { return _notes_box; }
    // The running download, if any.
    UpdateDownloadThread* download_thread() const;

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void _proceed_once();
    void _on_later_clicked();
    void _on_exit_clicked();
    void _on_browser_clicked();
    void _on_download_clicked();
    void _on_download_progress(qint64 downloaded, qint64 total, double pct);
    void _on_download_completed(const QString& file_path);
    void _on_download_failed(const QString& error_msg);
    void _launch_update_and_quit();
    void _build_ui();
    QWidget* _build_notes_box(QWidget* parent);
    void _set_status(const QString& text, const QString& style);

    ordered_json _update_data;
    std::function<void()> _on_proceed;
    std::function<void()> _exit_fn;
    std::function<void()> _quit_fn;
    QString _ca_file;
    QByteArray _public_key;
    qint64 _wait_pid = -1;
    bool _apply_mode = false;
    QList<QWidget*> _browser_line;
    bool _proceeded = false;
    bool _closing_self = false;
    QPoint _drag_pos;
    bool _user_postponed = false;
    QString _new_version;
    QString _download_url;
    QStringList _release_notes_items;
    bool _mandatory = true;
    QString _downloaded_file;
    ModernUpdateIcon* _hero_icon = nullptr;
    QWidget* _progress_container = nullptr;
    QLabel* _status_lbl = nullptr;
    QProgressBar* _progress_bar = nullptr;
    QPushButton* _exit_btn = nullptr;
    QPushButton* _download_btn = nullptr;
    QPushButton* _browser_btn = nullptr;
    QPushButton* _close_x_btn = nullptr;
    QWidget* _notes_box = nullptr;
    QPointer<UpdateDownloadThread> _download_thread;
};

}  // namespace orvu
