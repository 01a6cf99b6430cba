/*
 * Builds the frameless status windows and ends the program from them. Both dialogs fill the card
 * made by build_status_card(): MaintenanceLockDialog waits for the user to quit, while
 * ShutdownCountdownDialog pauses playback, counts down and then quits by itself. They take JSON
 * with optional keys, and _text_or() supplies a default where a text is absent. The countdown
 * leads to force_program_end(), which stops playback and closes windows before end_process_now();
 * the lock window stops and closes nothing first. Playback hooks and the end function are
 * process-wide and replaceable.
 */
#include "services/status/status_windows.h"

#include "core/version.h"
#include "platform/platform.h"
#include "services/status/remote_status.h"
#include "services/startup/window_branding.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <cmath>

namespace orvu {

namespace {

PlaybackShutdownHooks& _hooks() {
    static PlaybackShutdownHooks hooks;
    return hooks;
}

std::function<void(int)>& _end_fn() {
    static std::function<void(int)> fn;
    return fn;
}

QString _text_or(const ordered_json& data, const char* key, const QString& fallback, bool clean) {
    QString text;
    if (data.is_object()) {
        const auto it = data.find(key);
        // A missing key, null and a text of blanks end at the fallback, which is returned without
        // clean-up. Other values are taken in their text form, so the number 5 shows as "5".
        if (it != data.end() && !it->is_null())
            text = json_as_text(*it);
    }
    if (text.isEmpty())
        return fallback;
    return clean ? strip_emojis(text) : text;
}

constexpr const char* CLOSE_BTN_STYLE =
    "QPushButton{background:rgba(255,255,255,0.06);color:#94a3b8;border-radius:8px;font-weight:bold;"
    "font-size:11px;border:1px solid rgba(255,255,255,0.08);}"
    "QPushButton:hover{background:rgba(255,255,255,0.16);color:#ffffff;border:1px solid rgba(255,255,255,0.22);}";
constexpr const char* LOCK_CLOSE_BTN_STYLE =
    "QPushButton{background:rgba(255,255,255,0.06);color:#94a3b8;border-radius:8px;font-weight:bold;"
    "font-size:11px;border:1px solid rgba(255,255,255,0.08);}"
    "QPushButton:hover{background:rgba(239,68,68,0.85);color:#ffffff;border:1px solid #ef4444;}";

// Remembers where the window was grabbed. With the pointer at (510, 320) and the window's corner
// at (500, 300) the offset is (10, 20).
void _drag_press(QWidget* w, QMouseEvent* e, QPoint& drag_pos) {
    if (e->button() == Qt::LeftButton)
        drag_pos = e->globalPos() - w->frameGeometry().topLeft();
}
// Keeps the grabbed point under the pointer: with the offset (10, 20), a pointer at (610, 420)
// puts the corner at (600, 400). buttons() is tested because button() is NoButton during a move.
void _drag_move(QWidget* w, QMouseEvent* e, const QPoint& drag_pos) {
    if (e->buttons() & Qt::LeftButton)
        w->move(e->globalPos() - drag_pos);
}

}  // namespace

void set_playback_shutdown_hooks(PlaybackShutdownHooks hooks) { _hooks() = std::move(hooks); }
const PlaybackShutdownHooks& playback_shutdown_hooks() { return _hooks(); }

void set_process_end_function(std::function<void(int)> end) { _end_fn() = std::move(end); }

void end_process_now(int code) {
    // With a replacement set, this function returns, so code after a call to it can still run.
    if (_end_fn()) {
        _end_fn()(code);
        return;
    }
    exit_process_now(code);
}

// Stops playback, closes windows, then ends the process. An exception from the hook or from a
// close is swallowed, because the last line has to be reached whatever fails on the way.
void force_program_end() {
    try {
        if (_hooks().stop_all)
            _hooks().stop_all();
    } catch (...) {
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        try {
            // A close can be refused: ShutdownCountdownDialog has an empty reject() and stays open
            // here. The end of the process does not depend on it.
            if (w && w->isVisible())
                w->close();
        } catch (...) {
        }
    }
    // quit() only asks the event loop to finish, which takes effect after this function returns;
    // the next call ends the program from here.
    QCoreApplication::quit();
    end_process_now(0);
}

QString create_bell_svg(const QString& stroke) {
    // |stroke| is escaped because it lands inside an attribute, where a quote would end the value.
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" "
               "fill=\"none\" stroke=\"%1\" stroke-width=\"2.1\" stroke-linecap=\"round\" "
               "stroke-linejoin=\"round\"><path d=\"M18 8A6 6 0 0 0 6 8c0 7-3 9-3 9h18s-3-2-3-9\"/>"
               "<path d=\"M13.73 21a2 2 0 0 1-3.46 0\"/></svg>")
        .arg(stroke.toHtmlEscaped());
}

// ---- badges -------------------------------------------------------------------------------

AppLogoBadge::AppLogoBadge(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    // Loaded once here rather than on each repaint. With no path, or a file that does not load,
    // _icon stays null and the paint draws a red disc.
    const QString path = get_app_icon_path();
    if (!path.isEmpty())
        _icon = QPixmap(path);
}

namespace {

// What both badges share: a rounded tile tinted with |tint| (its fill at
// |fill_alpha|), |content| drawn on it, and the small dot of |dot| in the
// top-right corner.
template <class Content>
void paint_badge(QWidget* badge, const QColor& tint, int fill_alpha, const QColor& dot, Content content) {
    // Drawn back to front: tile, content, dot. The one-pixel inset leaves room for the 1.2 wide
    // outline, which would otherwise be partly cut at the widget's edge.
    QPainter p(badge);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int size = badge->width();
    QColor fill = tint, line = tint;
    fill.setAlpha(fill_alpha);
    line.setAlpha(70);
    p.setPen(QPen(line, 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 12, 12);
    content(p, size);
    // |content| may have changed pen and brush, so both are set again. In a 42 pixel badge the dot
    // covers x 31 to 38 and y 3 to 10.
    p.setPen(QPen(QColor(QStringLiteral("#07090e")), 1.6));
    p.setBrush(dot);
    p.drawEllipse(QRectF(size - 11, 3, 7, 7));
}

}  // namespace

void AppLogoBadge::paintEvent(QPaintEvent*) {
    const QColor red(QStringLiteral("#ef4444"));
    paint_badge(this, red, 20, red, [this, &red](QPainter& p, int size) {
        if (!_icon.isNull()) {
            // At size 42 the icon fits a box of 34 pixels (42 * 0.82 = 34.44, cut off). A 64 by 32
            // icon becomes 34 by 17 and is drawn at (4, 12).
            const int target = static_cast<int>(size * 0.82);
            const QPixmap scaled = _icon.scaled(target, target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p.drawPixmap((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(red);
            p.drawEllipse(QRectF(12, 12, size - 24, size - 24));
        }
    });
}

AnnouncementBadge::AnnouncementBadge(int size, QWidget* parent) : QWidget(parent) { setFixedSize(size, size); }

void AnnouncementBadge::paintEvent(QPaintEvent*) {
    paint_badge(this, QColor(QStringLiteral("#f1f5f9")), 22, Qt::white, [](QPainter& p, int size) {
        QSvgRenderer bell(create_bell_svg(QStringLiteral("#f1f5f9")).toUtf8());
        bell.render(&p, QRectF((size - 20) / 2.0, (size - 20) / 2.0, 20, 20));
    });
}

// ---- the shared card ----------------------------------------------------------------------

StatusCard build_status_card(QWidget* window, const QString& card_name, const QString& border_rgba, QWidget* badge,
                             const QString& title, const QString& subtitle, const QString& subtitle_color) {
    // Hands back the parts a caller goes on with: an empty body, and a button row whose leading
    // stretch pushes later buttons to the right. The window owns the widgets through their
    // parents, so the pointers in StatusCard are valid only while it lives. |window| must not have
    // a layout yet, because one is installed here.
    StatusCard out;
    // Translucency lets the desktop show around the rounded corners and through the shadow. The 14
    // pixel margins give the shadow room and leave the card 440 - 28 = 412 pixels wide.
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setFixedWidth(440);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(14, 14, 14, 14);

    out.card = new QFrame(window);
    out.card->setObjectName(card_name);
    // The selector names this one frame; a plain QFrame rule would also reach the labels inside,
    // since QLabel derives from QFrame, and give them the border too.
    out.card->setStyleSheet(QStringLiteral("QFrame#%1{background:#090d16;border:1px solid %2;border-radius:18px;}")
                                .arg(card_name, border_rgba));
    auto* shadow = new QGraphicsDropShadowEffect(out.card);
    shadow->setBlurRadius(45);
    shadow->setColor(QColor(0, 0, 0, 230));
    shadow->setOffset(0, 12);
    out.card->setGraphicsEffect(shadow);
    outer->addWidget(out.card);

    auto* content = new QVBoxLayout(out.card);
    content->setContentsMargins(22, 18, 22, 20);
    content->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    // The dialogs pass a badge without a parent; from here the card owns it.
    badge->setParent(out.card);
    header->addWidget(badge, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    out.title = new QLabel(title, out.card);
    // Titles can come from the server, so markup in them is shown as typed instead of being
    // rendered.
    out.title->setTextFormat(Qt::PlainText);
    out.title->setWordWrap(true);
    QFont title_font = out.title->font();
    title_font.setPixelSize(17);
    title_font.setWeight(QFont::ExtraBold);
    title_font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    out.title->setFont(title_font);
    out.title->setStyleSheet(QStringLiteral("color:#ffffff;background:transparent;border:none;"));
    out.subtitle = new QLabel(subtitle, out.card);
    out.subtitle->setTextFormat(Qt::PlainText);
    out.subtitle->setStyleSheet(
        QStringLiteral("color:%1;font-size:11px;font-weight:600;background:transparent;border:none;")
            .arg(subtitle_color));
    column->addWidget(out.title);
    column->addWidget(out.subtitle);
    header->addLayout(column, 1);
    out.close_btn = new QPushButton(QStringLiteral("✕"), out.card);
    out.close_btn->setFixedSize(28, 28);
    out.close_btn->setCursor(Qt::PointingHandCursor);
    out.close_btn->setStyleSheet(QString::fromLatin1(CLOSE_BTN_STYLE));
    out.close_btn->setFocusPolicy(Qt::NoFocus);
    header->addWidget(out.close_btn, 0, Qt::AlignTop);
    content->addLayout(header);

    auto* divider = new QFrame(out.card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:rgba(255,255,255,0.07);border:none;"));
    content->addWidget(divider);

    out.body = new QVBoxLayout;
    out.body->setSpacing(8);
    content->addLayout(out.body);

    out.buttons = new QHBoxLayout;
    out.buttons->setSpacing(10);
    out.buttons->addStretch(1);
    content->addLayout(out.buttons);
    return out;
}

QLabel* make_status_message(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:#94a3b8;font-size:13px;background:transparent;border:none;"));
    return label;
}

QPushButton* make_red_button(const QString& text, QWidget* parent) {
    auto* btn = new QPushButton(text, parent);
    btn->setFixedHeight(36);
    btn->setCursor(Qt::PointingHandCursor);
    btn->setStyleSheet(QStringLiteral(
        "QPushButton{background:#ef4444;color:#ffffff;border-radius:9px;font-weight:700;font-size:12.5px;"
        "border:none;padding:0 24px;}QPushButton:hover{background:#dc2626;}QPushButton:pressed{background:#b91c1c;}"));
    return btn;
}

// ---- MaintenanceLockDialog ------------------------------------------------------------------

MaintenanceLockDialog::MaintenanceLockDialog(const ordered_json& lock_data, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      _data(lock_data.is_object() ? lock_data : ordered_json::object()) {
    configure_window_branding(this, QString::fromUtf8(APP_NAME));
    // Title and message are cleaned of emoji, subtitle and button text are not. A shutdown order
    // has neither of the last two, so their fallbacks show, while lock_data_texts() supplies both.
    const QString title = _text_or(_data, "title", QString::fromUtf8(DEFAULT_SHUTDOWN_TITLE), true);
    const QString subtitle = QString::fromUtf8(APP_NAME) + QStringLiteral(" • ") +
                             _text_or(_data, "subtitle", QStringLiteral("Sunucu Bakım Modu"), false);
    _card = build_status_card(this, QStringLiteral("MaintCard"), QStringLiteral("rgba(239,68,68,0.32)"),
                              new AppLogoBadge(42), title, subtitle, QStringLiteral("#ef4444"));
    _card.close_btn->setStyleSheet(QString::fromLatin1(LOCK_CLOSE_BTN_STYLE));
    _message = make_status_message(_text_or(_data, "message", QString::fromUtf8(DEFAULT_SHUTDOWN_MESSAGE), true),
                                   _card.card);
    _card.body->addWidget(_message);
    _action = make_red_button(_text_or(_data, "btn_text", QStringLiteral("Programı Kapat"), false), _card.card);
    _card.buttons->addWidget(_action);
    connect(_action, &QPushButton::clicked, this, &MaintenanceLockDialog::_end_program);
    connect(_card.close_btn, &QPushButton::clicked, this, &MaintenanceLockDialog::_end_program);
    // Sized last, once the wrapped texts and the button are in the layout; showEvent() then
    // centres the window.
    adjustSize();
}

QString MaintenanceLockDialog::title_text() const { return _card.title->text(); }
QString MaintenanceLockDialog::message_text() const { return _message->text(); }

void MaintenanceLockDialog::_end_program() {
    QCoreApplication::quit();
    end_process_now(0);
}

void MaintenanceLockDialog::keyPressEvent(QKeyEvent* event) {
    // Escape is caught here because QDialog would call reject() and only hide the window instead
    // of ending the program.
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        _end_program();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MaintenanceLockDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    center_widget(this);
}

void MaintenanceLockDialog::mousePressEvent(QMouseEvent* e) { _drag_press(this, e, _drag_pos); }
void MaintenanceLockDialog::mouseMoveEvent(QMouseEvent* e) { _drag_move(this, e, _drag_pos); }

// ---- ShutdownCountdownDialog ----------------------------------------------------------------

int ShutdownCountdownDialog::countdown_seconds(const ordered_json& value) {
    // Accepts whatever the server sent and returns 1 to 86400. The text " 15 " gives 15 and the
    // float 7.9 gives 7; "7.9" as a text does not parse and ends as 10, like 0, a negative number,
    // null or an object.
    long long n = 0;
    if (value.is_number_integer() || value.is_number_unsigned()) {
        n = value.get<long long>();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        // Infinity and NaN are sorted out and the rest clamped before the cast, because converting
        // a double outside the range of long long is undefined.
        n = std::isfinite(d) ? static_cast<long long>(std::trunc(std::clamp(d, -1e9, 1e9))) : 0;
    } else if (value.is_string()) {
        bool ok = false;
        n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (!ok)
            n = 0;
    }
    if (n <= 0)
        return 10;
    return static_cast<int>(std::min<long long>(n, 24LL * 3600));
}

QString ShutdownCountdownDialog::seconds_text() const { return _t_sec ? _t_sec->text() : QString(); }

ShutdownCountdownDialog::ShutdownCountdownDialog(const ordered_json& info, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      _data(info.is_object() ? info : ordered_json::object()) {
    // _data was made an object in the initialiser, so a malformed |info| shows the default texts
    // and counts from 10.
    _countdown_remaining = countdown_seconds(_data.is_object() && _data.contains("countdown") ? _data["countdown"]
                                                                                            : ordered_json(10));
    // Playback pauses before the window is built, and a hook that throws does not keep the window
    // from appearing.
    try {
        if (playback_shutdown_hooks().pause_all)
            playback_shutdown_hooks().pause_all();
    } catch (...) {
    }

    configure_window_branding(this, QString::fromUtf8(APP_NAME));
    const QString title = _text_or(_data, "title", QString::fromUtf8(DEFAULT_SHUTDOWN_TITLE), true);
    _card = build_status_card(this, QStringLiteral("ShutdownCard"), QStringLiteral("rgba(239,68,68,0.32)"),
                              new AppLogoBadge(42), title,
                              QString::fromUtf8(APP_NAME) + QStringLiteral(" • Sunucu Bakım Modu"),
                              QStringLiteral("#ef4444"));
    _card.body->addWidget(
        make_status_message(_text_or(_data, "message", QString::fromUtf8(DEFAULT_SHUTDOWN_MESSAGE), true), _card.card));

    auto* strip = new QFrame(_card.card);
    strip->setObjectName(QStringLiteral("CountdownStrip"));
    strip->setStyleSheet(QStringLiteral(
        "QFrame#CountdownStrip{background:rgba(239,68,68,0.08);border:1px solid rgba(239,68,68,0.24);"
        "border-radius:12px;}"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 10, 16, 10);
    auto* dot = new QLabel(QStringLiteral("●"), strip);
    dot->setStyleSheet(QStringLiteral("color:#ef4444;font-size:11px;margin-right:2px;background:transparent;border:none;"));
    auto* label = new QLabel(QStringLiteral("Otomatik Kapanmaya Kalan Süre"), strip);
    label->setStyleSheet(
        QStringLiteral("color:#fca5a5;font-size:13px;font-weight:600;background:transparent;border:none;"));
    _t_sec = new QLabel(QString::number(_countdown_remaining) + QStringLiteral(" sn"), strip);
    _t_sec->setStyleSheet(QStringLiteral("color:#ffffff;font-size:14px;font-weight:800;background:rgba(239,68,68,0.35);"
                                        "border-radius:7px;padding:3px 10px;border:none;"));
    row->addWidget(dot);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(_t_sec);
    _card.body->addWidget(strip);
    _card.body->addSpacing(2);

    _action = make_red_button(QStringLiteral("Programı Kapat"), _card.card);
    _card.buttons->addWidget(_action);
    connect(_action, &QPushButton::clicked, this, [] { force_program_end(); });
    connect(_card.close_btn, &QPushButton::clicked, this, [] { force_program_end(); });
    adjustSize();

    // The countdown starts with construction, not with show(), so a dialog built early is already
    // counting.
    _timer.setInterval(1000);
    connect(&_timer, &QTimer::timeout, this, &ShutdownCountdownDialog::tick);
    _timer.start();
}

void ShutdownCountdownDialog::tick() {
    // Starting from 3, the ticks show 2 and 1, and the third one reaches 0 and ends the program.
    _countdown_remaining -= 1;
    if (_countdown_remaining > 0) {
        _t_sec->setText(QString::number(_countdown_remaining) + QStringLiteral(" SN"));
        return;
    }
    // Stopped before force_program_end(), because a replaced end function returns and further
    // ticks would call it again.
    _timer.stop();
    _t_sec->setText(QStringLiteral("0 SN"));
    force_program_end();
}

void ShutdownCountdownDialog::keyPressEvent(QKeyEvent* event) {
    // Escape is swallowed before QDialog sees it. Return and Enter go on to QDialog, where they
    // can press a default button, and both buttons end the program.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

// QDialog sends close requests through reject() as well, so the empty body keeps the window up
// when the system asks it to close.
void ShutdownCountdownDialog::reject() {}  // cannot be dismissed

void ShutdownCountdownDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    center_widget(this);
}

void ShutdownCountdownDialog::mousePressEvent(QMouseEvent* e) { _drag_press(this, e, _drag_pos); }
void ShutdownCountdownDialog::mouseMoveEvent(QMouseEvent* e) { _drag_move(this, e, _drag_pos); }

}  // namespace orvu
