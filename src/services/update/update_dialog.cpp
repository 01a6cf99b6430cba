/*
 * Shows the window that offers an update and takes the user from the offer through the download to
 * the applier. The constructor reads the manifest into fields, then builds the widgets from them.
 * The main button first starts an UpdateDownloadThread, whose signals move the bar and status
 * text; once the file is there, the same button launches the applier and quits. Postponing or
 * closing runs the continuation callback, at most once, but closing a mandatory update that is not
 * yet downloaded quits the program. _apply_mode, _downloaded_file and the closing flags carry this
 * state between the handlers.
 */
#include "services/update/update_dialog.h"

#include "core/i18n.h"
#include "core/version.h"
#include "core/text_case.h"
#include "platform/platform.h"
#include "services/status/link_opener.h"
#include "services/update/applier/update_package.h"
#include "services/update/update_check.h"
#include "services/update/update_download.h"
#include "services/update/update_launch.h"
#include "services/update/update_widgets.h"
#include "services/startup/window_branding.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizePolicy>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orvu {

namespace {

// The download button's own look (the apply step gives it another).
QString download_button_style() {
    return QStringLiteral(
        "QPushButton{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #0a84ff,stop:1 #0071e3);color:#ffffff;"
        "border:1px solid rgba(255,255,255,0.16);border-radius:12px;font-size:14px;font-weight:700;padding:0 22px;}"
        "QPushButton:hover{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #2b95ff,stop:1 #0a84ff);}"
        "QPushButton:pressed{background:#0066cc;}"
        "QPushButton:disabled{background:rgba(255,255,255,0.06);color:#64748b;border:none;}");
}

// The appended background and border come last and so win over the same properties in |style|,
// which must end with a semicolon for them to parse.
QLabel* _label(const QString& text, const QString& style, QWidget* parent, double letter_spacing = 0) {
    auto* l = new QLabel(text, parent);
    // The manifest's version and notes pass through here: as plain text, "<b>x</b>" is shown as
    // written instead of being rendered.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style + QStringLiteral("background:transparent;border:none;"));
    if (letter_spacing != 0) {
        QFont f = l->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing);
        l->setFont(f);
    }
    return l;
}

// Reads the version as run_update_check does, text trimmed and numbers by dump, so window and
// check name the same one. Other types give an empty text.
QString json_as_text_for_update(const ordered_json& v) {
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>()).trimmed();
    if (v.is_number())
        return QString::fromStdString(v.dump());
    return QString();
}

// Both styles end with a semicolon because _set_status appends further properties to them.
constexpr const char* STATUS_NORMAL = "color:#f1f5f9;font-size:12px;font-weight:600;";
constexpr const char* STATUS_ERROR = "color:#ef4444;font-size:12px;font-weight:600;";

}  // namespace

// The fields must be filled before _build_ui, which picks texts, buttons and rows by them. Data
// that is not an object is replaced by an empty one, so the lookups below hold: the window then
// has no version or address, shows the default note and counts as mandatory.
UpdateDialog::UpdateDialog(const ordered_json& data, std::function<void()> on_proceed_callback, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      _update_data(data.is_object() ? data : ordered_json::object()),
      _on_proceed(std::move(on_proceed_callback)) {
    if (_update_data.contains("version"))
        _new_version = json_as_text_for_update(_update_data["version"]);
    if (_update_data.contains("download_url") && _update_data["download_url"].is_string())
        _download_url = QString::fromStdString(_update_data["download_url"].get<std::string>()).trimmed();
    _release_notes_items =
        parse_release_notes(_update_data.contains("release_notes") ? _update_data["release_notes"] : ordered_json());
    _mandatory = to_bool(_update_data.contains("mandatory") ? &_update_data["mandatory"] : nullptr, true);

    // Lets what lies behind show around the rounded card; an opaque window would fill its corners
    // and the 10 px margin.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(t(QStringLiteral("update_window_title")));
    for (const char* name : {"assets/icon.png", "icon.png"}) {
        const QString icon = QDir(get_app_dir()).filePath(QString::fromLatin1(name));
        if (QFileInfo(icon).isFile()) {
            setWindowIcon(QIcon(icon));
            break;
        }
    }
    _build_ui();
    center_widget(this);
}

UpdateDownloadThread* UpdateDialog::download_thread() const { return _download_thread.data(); }

UpdateDialog::~UpdateDialog() {
    // A running download must not outlive its object: cancel it and wait
    // briefly; one that does not end in time is left to finish (it deletes
    // itself once done).
    if (_download_thread && _download_thread->is_running()) {
        _download_thread->cancel();
        if (!_download_thread->wait(2000))
            _download_thread->detach();
    }
}

// Runs once, from the constructor, adding the rows from top to bottom. The widgets hang below the
// dialog in the parent tree, so Qt deletes them with it. Those that later steps change are kept in
// fields, such as the status label, the bar and the main button.
void UpdateDialog::_build_ui() {
    setFixedWidth(540);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("MainUpdateCard"));
    card->setStyleSheet(QStringLiteral(
        "QFrame#MainUpdateCard{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #151821,stop:1 #0e1017);"
        "border:1px solid rgba(255,255,255,0.08);border-radius:18px;}"));
    outer->addWidget(card);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(28, 22, 28, 24);
    rows->setSpacing(14);

    // Top bar.
    auto* top = new QHBoxLayout;
    top->addWidget(_label(display_upper(QString::fromUtf8(APP_NAME)),
                          QStringLiteral("color:#64748b;font-size:11px;font-weight:700;"), card, 1.2));
    top->addStretch(1);
    // A mandatory update gets no cross, and reject() ignores Esc for it; a gap of the cross's
    // width takes its place.
    if (!_mandatory) {
        _close_x_btn = new QPushButton(QStringLiteral("✕"), card);
        _close_x_btn->setFixedSize(30, 30);
        _close_x_btn->setCursor(Qt::PointingHandCursor);
        _close_x_btn->setStyleSheet(QStringLiteral(
            "QPushButton{background:rgba(255,255,255,0.05);color:#94a3b8;border:1px solid rgba(255,255,255,0.08);"
            "border-radius:15px;font-size:13px;font-weight:bold;}"
            "QPushButton:hover{background:rgba(255,255,255,0.12);color:#f1f5f9;}"));
        connect(_close_x_btn, &QPushButton::clicked, this, &UpdateDialog::_on_later_clicked);
        top->addWidget(_close_x_btn);
    } else {
        top->addSpacing(30);
    }
    rows->addLayout(top);

    // Hero.
    auto* hero = new QVBoxLayout;
    hero->setSpacing(8);
    _hero_icon = new ModernUpdateIcon(66, QStringLiteral("ready"), card);
    hero->addWidget(_hero_icon, 0, Qt::AlignHCenter);
    hero->addWidget(_label(t(QStringLiteral("update_available_title")),
                           QStringLiteral("color:#f8fafc;font-size:19px;font-weight:700;"), card, -0.3),
                    0, Qt::AlignHCenter);
    QLabel* badge = _mandatory
                        ? _label(t(QStringLiteral("update_mandatory_badge")),
                                 QStringLiteral("background:rgba(245,158,11,0.10);color:#f59e0b;"
                                                "border:1px solid rgba(245,158,11,0.22);"),
                                 card, 0.6)
                        : _label(t(QStringLiteral("update_optional_badge")),
                                 QStringLiteral("background:rgba(56,139,253,0.12);color:#60a5fa;"
                                                "border:1px solid rgba(56,139,253,0.28);"),
                                 card, 0.6);
    // The helper appends a transparent background: restate the badge's own look last.
    badge->setStyleSheet(badge->styleSheet().replace(QStringLiteral("background:transparent;border:none;"), QString()) +
                         QStringLiteral("font-size:10px;font-weight:700;padding:3px 12px;border-radius:9px;"));
    hero->addWidget(badge, 0, Qt::AlignHCenter);
    QLabel* desc = _label(t(_mandatory ? QStringLiteral("update_mandatory_desc") : QStringLiteral("update_optional_desc")),
                          QStringLiteral("color:#94a3b8;font-size:12.5px;"), card);
    desc->setWordWrap(true);
    desc->setAlignment(Qt::AlignHCenter);
    // The card's inner width: 540 less two outer margins of 10 and two card margins of 28 leaves
    // 464. Change it together with those.
    desc->setFixedWidth(464);
    hero->addWidget(desc, 0, Qt::AlignHCenter);
    rows->addLayout(hero);

    // Version card.
    auto* versions = new QFrame(card);
    versions->setObjectName(QStringLiteral("VersionCardContainer"));
    versions->setStyleSheet(QStringLiteral("QFrame#VersionCardContainer{background:rgba(255,255,255,0.03);"
                                           "border:1px solid rgba(255,255,255,0.06);border-radius:12px;}"));
    auto* vrow = new QHBoxLayout(versions);
    vrow->setContentsMargins(22, 10, 22, 10);
    auto* left = new QVBoxLayout;
    left->addWidget(_label(display_upper(t(QStringLiteral("update_current_ver"))),
                           QStringLiteral("color:#64748b;font-size:9.5px;font-weight:700;"), versions, 0.5));
    left->addWidget(_label(QStringLiteral("v") + QString::fromLatin1(APP_VERSION),
                           QStringLiteral("color:#64748b;font-size:15px;font-weight:600;"), versions));
    vrow->addLayout(left);
    vrow->addStretch(1);
    QLabel* arrow = new QLabel(QStringLiteral("→"), versions);
    arrow->setFixedSize(30, 30);
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setStyleSheet(QStringLiteral("color:#7dd3fc;font-size:15px;font-weight:bold;background:rgba(56,189,248,0.12);"
                                        "border:1px solid rgba(56,189,248,0.28);border-radius:15px;"));
    vrow->addWidget(arrow);
    vrow->addStretch(1);
    auto* right = new QVBoxLayout;
    QLabel* new_head = _label(display_upper(t(QStringLiteral("update_new_ver"))),
                              QStringLiteral("color:#7dd3fc;font-size:9.5px;font-weight:700;"), versions, 0.5);
    QLabel* new_ver = _label(QStringLiteral("v") + _new_version,
                             QStringLiteral("color:#38bdf8;font-size:16px;font-weight:700;"), versions);
    new_head->setAlignment(Qt::AlignRight);
    new_ver->setAlignment(Qt::AlignRight);
    right->addWidget(new_head);
    right->addWidget(new_ver);
    vrow->addLayout(right);
    rows->addWidget(versions);

    // Notes.
    rows->addWidget(_label(t(QStringLiteral("update_changelog_title")),
                           QStringLiteral("color:#64748b;font-size:10.5px;font-weight:700;"), card, 0.6));
    _notes_box = _build_notes_box(card);
    rows->addWidget(_notes_box);

    // Progress area: hidden, its space kept.
    _progress_container = new QWidget(card);
    auto* prog = new QVBoxLayout(_progress_container);
    prog->setContentsMargins(0, 0, 0, 0);
    prog->setSpacing(6);
    _status_lbl = _label(QString(), QString::fromLatin1(STATUS_NORMAL), _progress_container);
    _status_lbl->setWordWrap(true);
    _progress_bar = new QProgressBar(_progress_container);
    _progress_bar->setRange(0, 100);
    _progress_bar->setValue(0);
    _progress_bar->setTextVisible(false);
    _progress_bar->setFixedHeight(6);
    _progress_bar->setStyleSheet(QStringLiteral("QProgressBar{background:rgba(255,255,255,0.06);border:none;"
                                               "border-radius:3px;}QProgressBar::chunk{background:#0071e3;"
                                               "border-radius:3px;}"));
    prog->addWidget(_status_lbl);
    prog->addWidget(_progress_bar);
    // The dialog's height is fixed once at the end of this method, so the room for status and bar
    // must be counted while they are hidden; otherwise showing them later would squeeze the other
    // rows.
    QSizePolicy keep = _progress_container->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    _progress_container->setSizePolicy(keep);
    _progress_container->hide();
    rows->addWidget(_progress_container);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Label, hover colours and click route go by _mandatory together: the button quits the program
    // for a mandatory update and postpones an optional one.
    _exit_btn = new QPushButton(t(_mandatory ? QStringLiteral("update_btn_exit") : QStringLiteral("update_btn_later")), card);
    _exit_btn->setFixedSize(122, 46);
    _exit_btn->setCursor(Qt::PointingHandCursor);
    _exit_btn->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;color:#94a3b8;border:1px solid rgba(255,255,255,0.10);"
                       "border-radius:12px;font-size:13px;font-weight:600;}") +
        (_mandatory ? QStringLiteral("QPushButton:hover{background:rgba(239,68,68,0.14);color:#f87171;"
                                    "border:1px solid rgba(239,68,68,0.35);}")
                   : QStringLiteral("QPushButton:hover{background:rgba(255,255,255,0.08);color:#f1f5f9;"
                                    "border:1px solid rgba(255,255,255,0.18);}")));
    connect(_exit_btn, &QPushButton::clicked, this, [this] {
        if (_mandatory)
            _on_exit_clicked();
        else
            _on_later_clicked();
    });
    _download_btn = new QPushButton(t(QStringLiteral("update_btn_download")), card);
    _download_btn->setMinimumWidth(260);
    _download_btn->setFixedHeight(46);
    _download_btn->setCursor(Qt::PointingHandCursor);
    _download_btn->setStyleSheet(download_button_style());
    auto* glow = new QGraphicsDropShadowEffect(_download_btn);
    glow->setBlurRadius(26);
    glow->setOffset(0, 5);
    glow->setColor(QColor(10, 132, 255, 95));
    _download_btn->setGraphicsEffect(glow);
    connect(_download_btn, &QPushButton::clicked, this, &UpdateDialog::_on_download_clicked);
    buttons->addWidget(_exit_btn);
    buttons->addWidget(_download_btn, 1);
    rows->addLayout(buttons);

    // Without an address there is no page to open, so the line is left out and _browser_line stays
    // empty. Otherwise it keeps both widgets for _on_download_completed to hide.
    if (!_download_url.isEmpty()) {
        auto* line = new QHBoxLayout;
        line->addStretch(1);
        QLabel* hint = _label(t(QStringLiteral("update_browser_hint")), QStringLiteral("color:#64748b;font-size:11.5px;"),
                              card);
        line->addWidget(hint);
        _browser_line << hint;
        _browser_btn = new QPushButton(t(QStringLiteral("update_btn_browser")), card);
        _browser_btn->setCursor(Qt::PointingHandCursor);
        _browser_btn->setFlat(true);
        _browser_btn->setStyleSheet(QStringLiteral("QPushButton{color:#60a5fa;font-size:11.5px;font-weight:600;"
                                                  "background:transparent;border:none;text-decoration:none;}"));
        connect(_browser_btn, &QPushButton::clicked, this, &UpdateDialog::_on_browser_clicked);
        line->addWidget(_browser_btn);
        _browser_line << _browser_btn;
        line->addStretch(1);
        rows->addLayout(line);
    }

    // Wrapped labels make the height depend on the width, so the layout is asked for its height at
    // 540 if it supports that. The largest value wins: 612 with a size hint of 590 gives 612,
    // while 400 and 390 are raised to 440.
    const int h = std::max({440, layout()->hasHeightForWidth() ? layout()->heightForWidth(540) : 0,
                            sizeHint().height()});
    setFixedHeight(h);
}

// Builds one row per note, an icon beside wrapped text, inside a scroll area. Needs
// _release_notes_items to be set already; when it is empty, a default text is shown but not stored
// there.
QWidget* UpdateDialog::_build_notes_box(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("NotesBox"));
    box->setStyleSheet(QStringLiteral("QFrame#NotesBox{background:rgba(255,255,255,0.04);"
                                      "border:1px solid rgba(255,255,255,0.10);border-radius:12px;}"));
    auto* box_layout = new QVBoxLayout(box);
    box_layout->setContentsMargins(4, 4, 4, 4);
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea{background:transparent;border:none;}"
        "QScrollBar:vertical{width:6px;margin:4px 1px 4px 0;background:transparent;}"
        "QScrollBar::handle:vertical{background:rgba(255,255,255,0.18);border-radius:3px;min-height:24px;}"
        "QScrollBar::handle:vertical:hover{background:rgba(255,255,255,0.32);}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"));
    auto* content = new QWidget;
    content->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(12, 10, 10, 10);
    list->setSpacing(9);
    QStringList notes = _release_notes_items;
    if (notes.isEmpty())
        notes << t(QStringLiteral("update_notes_default"));
    for (const QString& note : notes) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* icon = new QLabel(content);
        icon->setFixedSize(18, 18);
        icon->setPixmap(check_pixmap(18));
        row->addWidget(icon, 0, Qt::AlignTop);
        QLabel* text = _label(note, QStringLiteral("color:#cbd5e1;font-size:12.5px;"), content);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::NoTextInteraction);
        row->addWidget(text, 1);
        list->addLayout(row);
    }
    list->addStretch(1);
    scroll->setWidget(content);
    box_layout->addWidget(scroll);
    // Measured at 450 px because wrapped notes grow taller on a narrower line. The box is then
    // held to 58..120: a content height of 30 makes 44 and is raised to 58, 80 gives 94, and 200
    // gives 120 with scrolling.
    const int content_h = list->hasHeightForWidth() ? list->heightForWidth(450) : content->sizeHint().height();
    box->setFixedHeight(std::clamp(content_h + 14, 58, 120));
    // Notes that fit get no bar, not even in the frames before the scroll
    // area's first layout pass (it starts out showing one).
    if (content_h + 14 <= 120)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return box;
}

// Replaces the label's whole style, so the red of an error does not carry over to the next status,
// and reveals the progress area. _on_download_progress writes to the label directly and keeps the
// style set here.
void UpdateDialog::_set_status(const QString& text, const QString& style) {
    _status_lbl->setStyleSheet(style + QStringLiteral("background:transparent;border:none;"));
    _status_lbl->setText(text);
    _progress_container->show();
}

// Runs the continuation at most once, though several ways of closing lead here. The flag is set
// and the callback moved into a local before the call, so a nested close finds nothing to run and
// the function object stays alive even if the callback deletes this dialog.
void UpdateDialog::_proceed_once() {
    if (_proceeded)
        return;
    _proceeded = true;
    std::function<void()> proceed = std::move(_on_proceed);
    _on_proceed = nullptr;
    if (proceed)
        proceed();
}

// _closing_self must be set before close(), which calls closeEvent at once: that then takes its
// plain branch and leaves the continuation to this method. _proceed_once comes last, so no member
// is read after a callback that may delete the dialog.
void UpdateDialog::_on_later_clicked() {
    _user_postponed = true;
    _closing_self = true;
    close();
    _closing_self = false;
    _proceed_once();
}

// Asks a running download to stop and waits up to a second, blocking the window meanwhile.
// _exit_fn, when set, replaces the rest. Otherwise quit is requested and backed by a timer with no
// receiver, which deleting the dialog does not cancel.
void UpdateDialog::_on_exit_clicked() {
    if (_download_thread && _download_thread->is_running()) {
        _download_thread->cancel();
        _download_thread->wait(1000);
    }
    if (_exit_fn) {
        _exit_fn();
        return;
    }
    QCoreApplication::quit();
    // The clean-up ends the process; should it still run 400 ms later, end it here.
    QTimer::singleShot(400, [] { exit_process_now(0); });
}

void UpdateDialog::_on_browser_clicked() { open_web_link(QUrl(_download_url)); }

// The main button has two roles, chosen by _apply_mode: download first, apply once a file is
// there. The address is checked before the button is disabled, so the message about a missing one
// leaves it usable.
void UpdateDialog::_on_download_clicked() {
    if (_apply_mode) {
        _launch_update_and_quit();
        return;
    }
    if (_download_url.isEmpty()) {
        _set_status(QStringLiteral("Hata: İndirme bağlantısı bulunamadı."), QString::fromLatin1(STATUS_NORMAL));
        return;
    }
    // Starting over during a download would replace _download_thread and lose hold of the running
    // one.
    if (_download_thread && _download_thread->is_running())
        return;
    _download_btn->setEnabled(false);
    _download_btn->setText(QStringLiteral("İndiriliyor..."));
    _hero_icon->set_state(QStringLiteral("downloading"));
    _set_status(QStringLiteral("Sunucuya bağlanılıyor ve indirme başlatılıyor..."), QString::fromLatin1(STATUS_NORMAL));
    _progress_bar->setValue(0);
    auto* thread = new UpdateDownloadThread(_download_url, QString(), this);
    thread->set_ca_file_for_tests(_ca_file);
    _download_thread = thread;
    // The signals are connected before start(), or a download that ends at once could report to
    // nobody.
    connect(thread, &UpdateDownloadThread::progress, this, &UpdateDialog::_on_download_progress);
    connect(thread, &UpdateDownloadThread::completed, this, &UpdateDialog::_on_download_completed);
    connect(thread, &UpdateDownloadThread::failed, this, &UpdateDialog::_on_download_failed);
    thread->start();
}

void UpdateDialog::_on_download_progress(qint64 downloaded, qint64 total, double pct) {
    // The bar takes whole numbers and the fraction is cut off: 42.7 stands at 42, while the text
    // keeps one decimal.
    _progress_bar->setValue(static_cast<int>(pct));
    constexpr double MB = 1048576.0;
    // In "%%1" the first mark is literal and "%1" is the value, giving the Turkish form "%42.5
    // (3.4 MB / 8.0 MB)". With a total of 0 or less there is no share to show, so the text holds
    // the amount alone.
    if (total > 0)
        _status_lbl->setText(QStringLiteral("İndiriliyor: %%1 (%2 MB / %3 MB)")
                                .arg(pct, 0, 'f', 1)
                                .arg(downloaded / MB, 0, 'f', 1)
                                .arg(total / MB, 0, 'f', 1));
    else
        _status_lbl->setText(QStringLiteral("İndiriliyor: %1 MB").arg(downloaded / MB, 0, 'f', 1));
}

// Storing the path also lets closeEvent accept the closing of a mandatory update. The button's
// text, look and _apply_mode turn to applying together, and _launch_update_and_quit turns the
// three back together when the file is gone.
void UpdateDialog::_on_download_completed(const QString& file_path) {
    _downloaded_file = file_path;
    _progress_bar->setValue(100);
    _progress_bar->setStyleSheet(QStringLiteral("QProgressBar{background:rgba(255,255,255,0.06);border:none;"
                                               "border-radius:3px;}QProgressBar::chunk{background:#10b981;"
                                               "border-radius:3px;}"));
    _hero_icon->set_state(QStringLiteral("completed"));
    for (QWidget* w : _browser_line)
        w->hide();
    _set_status(QStringLiteral("✓  İndirme tamamlandı. Aşağıdaki butona basarak güncellemeyi uygulayabilirsiniz."),
                QStringLiteral("color:#22c55e;font-size:12.5px;font-weight:700;"));
    _download_btn->setEnabled(true);
    _download_btn->setText(QStringLiteral("🔄  Güncelle ve Yeniden Başlat"));
    _download_btn->setStyleSheet(QStringLiteral(
        "QPushButton{background:#10b981;color:#ffffff;border:1px solid rgba(255,255,255,0.20);border-radius:10px;"
        "font-size:13.5px;font-weight:700;padding:0 20px;}"
        "QPushButton:hover{background:#059669;}"
        "QPushButton:disabled{background:rgba(255,255,255,0.06);color:#64748b;border:none;}"));
    _apply_mode = true;
}

// Hands the package to the applier, then quits. The quit is scheduled after the applier has
// started; a failure before that leaves the window open with the reason shown and the button
// enabled for another try.
void UpdateDialog::_launch_update_and_quit() {
    if (_downloaded_file.isEmpty() || !QFileInfo(_downloaded_file).isFile()) {
        _set_status(QStringLiteral("Hata: Güncelleme dosyası bulunamadı."), QString::fromLatin1(STATUS_ERROR));
        return;
    }
    _set_status(QStringLiteral("Güncelleme başlatılıyor, uygulama kapatılıyor..."), QString::fromLatin1(STATUS_NORMAL));
    _download_btn->setEnabled(false);
    // processEvents lets the status text paint before the work below holds the thread, but it can
    // also deliver an event that deletes this dialog. The guarded pointer then reads null, and no
    // member may be touched.
    QPointer<UpdateDialog> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return;
    const QString signature =
        _update_data.contains("signature") && _update_data["signature"].is_string()
            ? QString::fromStdString(_update_data["signature"].get<std::string>())
            : QString();
    // _public_key, when not empty, replaces the build's key, and a _wait_pid of 0 or more replaces
    // this process's id.
    const QByteArray key = _public_key.isEmpty() ? update_public_key() : _public_key;
    const qint64 pid = _wait_pid >= 0 ? _wait_pid : QCoreApplication::applicationPid();
    const UpdateLaunch launch = prepare_update_launch(_downloaded_file, signature, _new_version, key, pid);
    // Three outcomes: a refused launch keeps its error_line; a ready one that does not start gives
    // start_applier's reason behind a prefix; a started one clears the text, so nothing left in
    // |error| is taken for a failure. start_applier is not called unless launch.ok holds.
    QString error = launch.error_line;
    if (launch.ok && !start_applier(launch, &error))
        error = QStringLiteral("Güncelleme başlatılamadı: ") + error;
    else if (launch.ok)
        error.clear();
    if (!error.isEmpty()) {
        _set_status(error, QString::fromLatin1(STATUS_ERROR));
        _download_btn->setEnabled(true);
        // A refused package is removed with its folder: the button offers a
        // new download instead of applying a file that is gone.
        if (!QFileInfo(_downloaded_file).isFile()) {
            _downloaded_file.clear();
            _apply_mode = false;
            _download_btn->setText(t(QStringLiteral("update_btn_download")));
            _download_btn->setStyleSheet(download_button_style());
        }
        return;
    }
    // The button stays disabled during these 800 ms, so a second click cannot launch again. The
    // timer is tied to this dialog and is dropped if the dialog is deleted first.
    QTimer::singleShot(800, this, [this] {
        if (_quit_fn) {
            _quit_fn();
            return;
        }
        QCoreApplication::quit();
    });
}

void UpdateDialog::_on_download_failed(const QString& error_msg) {
    // _apply_mode is still false on this path, so the restored button starts a new download.
    _set_status(t(QStringLiteral("update_status_error"), {{QStringLiteral("error"), error_msg}}),
                QString::fromLatin1(STATUS_ERROR));
    _download_btn->setEnabled(true);
    _download_btn->setText(t(QStringLiteral("update_btn_download")));
}

// QDialog calls this for Esc. The base reject() is not called, so an optional update closes along
// the same path as the later button, with the continuation at its end.
void UpdateDialog::reject() {
    if (_mandatory)
        return;
    _on_later_clicked();
}

// Sorts closes into three cases. One begun by _on_later_clicked just closes. One from outside,
// such as the window manager's, is accepted and continues the program if the update is optional,
// postponed or already downloaded. Otherwise it is refused and turned into an exit.
void UpdateDialog::closeEvent(QCloseEvent* event) {
    if (_closing_self) {
        // QWidget's handler stands in for QDialog's, which would call reject() on a visible dialog
        // and, through it, _on_later_clicked again.
        QWidget::closeEvent(event);
        return;
    }
    if (_user_postponed || !_downloaded_file.isEmpty() || !_mandatory) {
        event->accept();
        QWidget::closeEvent(event);
        _proceed_once();
        return;
    }
    event->ignore();
    _on_exit_clicked();
}

// The frameless window is dragged by its own surface. This keeps the pointer's offset from the
// window's corner for mouseMoveEvent to subtract: pressed at (500, 300) with the window at (400,
// 200) it is (100, 100), so a pointer at (520, 310) puts the window at (420, 210). Without it the
// corner would jump to the pointer.
void UpdateDialog::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        _drag_pos = e->globalPos() - frameGeometry().topLeft();
}

void UpdateDialog::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton)
        move(e->globalPos() - _drag_pos);
}

}  // namespace orvu
