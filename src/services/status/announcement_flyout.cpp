/*
 * Shows one announcement as a small frameless card beside an anchor widget, sliding and fading it
 * in and out. The constructor builds the contents from JSON; show_animated then works out the
 * place, stores it for the closing slide and starts watching the application's mouse presses.
 * There are two ways out: the buttons and keys go through acknowledge, which marks the
 * announcement as seen, while a press elsewhere only closes the card. Both end in smooth_close,
 * whose animation closes and thereby deletes the widget.
 */
#include "services/status/announcement_flyout.h"

#include "core/version.h"
#include "services/status/link_opener.h"
#include "services/status/status_windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace orvu {

// Anything but a JSON object is replaced by an empty one, so the lookups below need only ask
// whether a key exists. Such a card shows the default title, no message and no link button.
AnnouncementFlyout::AnnouncementFlyout(const AnnouncementInfo& info, QWidget* anchor, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      _data(info.is_object() ? info : ordered_json::object()),
      _anchor_widget(anchor) {
    setAttribute(Qt::WA_DeleteOnClose);
    // contains() is asked before the lookup because operator[] is no plain read when the key is
    // missing. Without an id, _ann_id keeps its initial value.
    if (_data.contains("id") && !_data["id"].is_null())
        _ann_id = json_as_text(_data["id"]);

    StatusCard card = build_status_card(this, QStringLiteral("FlyoutCard"), QStringLiteral("rgba(241,245,249,0.28)"),
                                        new AnnouncementBadge(42), QStringLiteral("Yönetici Duyurusu"),
                                        QString::fromUtf8(APP_NAME) + QStringLiteral(" • Canlı Bilgilendirme"),
                                        QStringLiteral("#f1f5f9"));
    _close_btn = card.close_btn;

    QString title = _data.contains("title") ? json_as_text(_data["title"]) : QString();
    if (title.isEmpty())
        title = QString::fromUtf8(DEFAULT_ANNOUNCEMENT_TITLE);
    _title = new QLabel(strip_emojis(title), card.card);
    // Plain text keeps markup in the announcement from being interpreted as rich text.
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    QFont tf = _title->font();
    tf.setPixelSize(15);
    tf.setWeight(QFont::Bold);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    _title->setFont(tf);
    _title->setStyleSheet(QStringLiteral("color:#f8fafc;background:transparent;border:none;"));
    card.body->addWidget(_title);
    const QString message = _data.contains("message") ? strip_emojis(json_as_text(_data["message"])) : QString();
    if (!message.isEmpty())
        card.body->addWidget(make_status_message(message, card.card));
    card.body->addSpacing(4);

    const ordered_json link = _data.contains("link") ? _data["link"] : ordered_json();
    // The button exists only for a link that passes the check, and the click handler keeps its own
    // copy of the URL. Opening the link neither closes the card nor marks it as seen.
    if (is_web_link(link)) {
        _link_btn = new QPushButton(QStringLiteral("Detayları Gör  ↗"), card.card);
        _link_btn->setFixedHeight(36);
        _link_btn->setCursor(Qt::PointingHandCursor);
        _link_btn->setStyleSheet(QStringLiteral(
            "QPushButton{background:rgba(255,255,255,0.06);color:#cbd5e1;border-radius:9px;font-weight:600;"
            "font-size:12.5px;border:1px solid rgba(255,255,255,0.10);padding:0 16px;}"
            "QPushButton:hover{background:rgba(255,255,255,0.12);color:#ffffff;}"));
        const QUrl url(QString::fromStdString(link.get<std::string>()).trimmed());
        connect(_link_btn, &QPushButton::clicked, this, [url] { open_web_link(url); });
        card.buttons->addWidget(_link_btn);
    }
    _ok_btn = new QPushButton(QStringLiteral("Anladım"), card.card);
    _ok_btn->setFixedHeight(36);
    _ok_btn->setCursor(Qt::PointingHandCursor);
    _ok_btn->setStyleSheet(QStringLiteral(
        "QPushButton{background:#cbd5e1;color:#ffffff;border-radius:9px;font-weight:700;font-size:12.5px;"
        "border:none;padding:0 24px;}QPushButton:hover{background:#0077ed;}QPushButton:pressed{background:#0062cc;}"));
    card.buttons->addWidget(_ok_btn);

    connect(_ok_btn, &QPushButton::clicked, this, &AnnouncementFlyout::acknowledge);
    connect(_close_btn, &QPushButton::clicked, this, &AnnouncementFlyout::acknowledge);
}

// Covers destruction without smooth_close, when the filter is still installed. qApp is null once
// the application object has gone.
AnnouncementFlyout::~AnnouncementFlyout() {
    if (_filter_installed && qApp)
        qApp->removeEventFilter(this);
}

QString AnnouncementFlyout::title_text() const { return _title ? _title->text() : QString(); }

// Accepts only a string holding an http or https URL with a host. File paths, other schemes and a
// bare scheme without a host are refused; surrounding blanks are ignored, as they are where the
// button's URL is built.
bool AnnouncementFlyout::is_web_link(const ordered_json& link) {
    if (!link.is_string())
        return false;
    const QUrl url(QString::fromStdString(link.get<std::string>()).trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Prefers a place right of the anchor, then the parent's lower left, then the screen's. For an
// anchor at (10, 600) sized 40x40 and a card 200 high, x is 10 + 40 + 10 = 60 and y is 640 - 200 +
// 12 = 452.
QPoint AnnouncementFlyout::target_pos_for(int h, const QRect* anchor, const QRect* parent, const QRect& screen_area) {
    int x = 0, y = 0;
    if (anchor) {
        x = anchor->left() + anchor->width() + 10;
        y = anchor->top() + anchor->height() - h + 12;
    } else if (parent) {
        x = parent->left() + 75;
        y = parent->bottom() - h - 20;
    } else {
        x = screen_area.left() + 80;
        y = screen_area.bottom() - h - 60;
    }
    if (parent) {
        const int lo = parent->top() + 30;
        const int hi = parent->bottom() - h - 15;
        // Keeps the card within the parent's height. In a parent too low for it, hi falls below
        // lo, for which std::clamp is undefined, so the top limit wins: top 0, bottom 199 and h
        // 200 give hi -16 and y 30.
        y = hi < lo ? lo : std::clamp(y, lo, hi);
    }
    return {x, y};
}

QPoint AnnouncementFlyout::compute_target_pos() {
    // The height must be final first, because the position is reckoned from the card's lower edge.
    adjustSize();
    const int h = height();
    std::optional<QRect> anchor, parent;
    // A hidden anchor has no useful place on screen, so the parent or screen rule takes over.
    if (_anchor_widget && _anchor_widget->isVisible())
        anchor = QRect(_anchor_widget->mapToGlobal(QPoint(0, 0)), _anchor_widget->size());
    if (QWidget* p = parentWidget())
        parent = QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    return target_pos_for(h, anchor ? &*anchor : nullptr, parent ? &*parent : nullptr, area);
}

void AnnouncementFlyout::show_animated() {
    const QPoint target = compute_target_pos();
    _target_x = target.x();
    _target_y = target.y();
    // Opacity and starting position are set before show(), so the card does not appear for a
    // moment at full strength in the wrong place.
    setWindowOpacity(0.0);
    move(_target_x - 14, _target_y);
    show();
    raise();
    activateWindow();
    // Installed on the application, since presses outside the card are not delivered to it. The
    // flag lets smooth_close and the destructor know whether there is a filter to remove.
    qApp->installEventFilter(this);
    _filter_installed = true;

    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", group);
    fade->setDuration(220);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    auto* slide = new QPropertyAnimation(this, "pos", group);
    slide->setDuration(220);
    slide->setStartValue(QPoint(_target_x - 14, _target_y));
    slide->setEndValue(target);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(fade);
    group->addAnimation(slide);
    _anim = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs once; later calls return at the flag. It slides back towards _target_x, so it relies on
// show_animated having stored the target.
void AnnouncementFlyout::smooth_close() {
    if (_is_closing)
        return;
    _is_closing = true;
    if (_filter_installed) {
        qApp->removeEventFilter(this);
        _filter_installed = false;
    }
    // The opening animation drives the same two properties and would otherwise work against this
    // one.
    if (_anim)
        _anim->stop();
    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", group);
    fade->setDuration(160);
    // Starts from the current opacity and position, so a card closed while still opening does not
    // jump.
    fade->setStartValue(windowOpacity());
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InCubic);
    auto* slide = new QPropertyAnimation(this, "pos", group);
    slide->setDuration(160);
    slide->setStartValue(pos());
    slide->setEndValue(QPoint(_target_x - 10, _target_y));
    slide->setEasingCurve(QEasingCurve::InCubic);
    group->addAnimation(fade);
    group->addAnimation(slide);
    // Closing waits for the fade to end. WA_DeleteOnClose then deletes the widget, so pointers to
    // it must not be used afterwards.
    connect(group, &QParallelAnimationGroup::finished, this, &QWidget::close);
    _anim = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void AnnouncementFlyout::acknowledge() {
    // A second click during the fade does not mark the announcement again.
    if (_is_closing)
        return;
    mark_announcement_seen(_ann_id);
    smooth_close();
}

void AnnouncementFlyout::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        acknowledge();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Sees the events of the whole application but acts only on mouse presses while the card is open.
// One press can pass through here several times as Qt offers it to parent widgets; the closing
// flag keeps the later passes from acting.
bool AnnouncementFlyout::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && isVisible() && !_is_closing) {
        // Judged at the widget the press is delivered to (its window sees it first).
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w)
            return false;
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPos();
        // Position and widget are both checked, so a press counts as inside when it falls within
        // the frame or goes to one of the card's own children.
        const bool inside = frameGeometry().contains(global) || w == this || isAncestorOf(w);
        // A press on the anchor or a widget within it does not close the card.
        const bool on_anchor = _anchor_widget && (w == _anchor_widget || _anchor_widget->isAncestorOf(w));
        // Calls smooth_close and not acknowledge, so a press elsewhere does not mark the
        // announcement as seen.
        if (!inside && !on_anchor)
            smooth_close();
    }
    return false;  // the press still reaches its target
}

}  // namespace orvu
