// The connection popover: look per client state, placement under the
// badge, opening and closing animations, presses outside, the test result.
#include "mainwindow/connection_status.h"

#include "core/api.h"
#include "core/i18n.h"
#include "ui/opaque_form.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace orvu {

// ---- OfflineWarningFlyout --------------------------------------------------------------------

OfflineWarningFlyout::OfflineWarningFlyout(XtreamAPI* client, QWidget* anchor, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), api(client),
      anchor_widget(anchor) {
    // The order counts: _build() makes the labels and buttons that update_info() fills, and the
    // card that follow_compositor() is given.
    setObjectName(QStringLiteral("OfflineWarningFlyout"));
    setAttribute(Qt::WA_TranslucentBackground);
    // close() merely hides the popover; deleting it is left to its parent or owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedWidth(FLYOUT_W);
    _build();
    update_info();
    follow_compositor(this, card, QColor(0x0f, 0x13, 0x1c));
}

// A popover destroyed while open still has its filter on the application. qApp is tested because
// the application object may already be gone at shutdown.
OfflineWarningFlyout::~OfflineWarningFlyout() {
    if (_filter_installed && qApp) qApp->removeEventFilter(this);
}

void OfflineWarningFlyout::_build() {
    auto* outer = new QVBoxLayout(this);
    // The transparent border around the card is the room for the shadow that paintEvent() draws;
    // _fit_pills() counts the same 14 px on each side.
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(0);
    card = new QFrame(this);
    card->setObjectName(QStringLiteral("FlyoutCard"));
    outer->addWidget(card);

    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(24, 20, 24, 22);
    v->setSpacing(14);

    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    icon_widget = new AlertShieldVectorIcon(card);
    header->addWidget(icon_widget, 0, Qt::AlignVCenter);
    auto* text_col = new QVBoxLayout();
    text_col->setSpacing(4);
    _pills = new QHBoxLayout();
    _pills->setSpacing(8);
    badge_lbl = new QLabel(card);
    // Plain text keeps QLabel from guessing that a text with tags in it is markup.
    badge_lbl->setTextFormat(Qt::PlainText);
    status_detail_lbl = new QLabel(card);
    status_detail_lbl->setTextFormat(Qt::PlainText);
    _pills->addWidget(badge_lbl, 0, Qt::AlignLeft);
    _pills->addWidget(status_detail_lbl, 0, Qt::AlignLeft);
    // Takes the spare width when the pills stand side by side, no height when stacked.
    _pills->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Fixed));
    text_col->addLayout(_pills);
    sub_title_lbl = new QLabel(card);
    sub_title_lbl->setTextFormat(Qt::PlainText);
    sub_title_lbl->setStyleSheet(QStringLiteral(
        "QLabel { background: transparent; font-size: 11.5px; font-weight: 600; color: #94a3b8; }"));
    text_col->addWidget(sub_title_lbl);
    header->addLayout(text_col, 1);
    close_btn = new QPushButton(QStringLiteral("✕"), card);
    close_btn->setObjectName(QStringLiteral("FlyoutCloseBtn"));
    close_btn->setFixedSize(28, 28);
    close_btn->setCursor(Qt::PointingHandCursor);
    close_btn->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(255, 255, 255, 0.06); color: #94a3b8; border-radius: 8px; "
        "font-weight: bold; font-size: 12px; border: 1px solid rgba(255, 255, 255, 0.08); }"
        "QPushButton:hover { background: rgba(255, 255, 255, 0.16); color: #ffffff; "
        "border: 1px solid rgba(255, 255, 255, 0.22); }"));
    connect(close_btn, &QPushButton::clicked, this, &OfflineWarningFlyout::smooth_close);
    header->addWidget(close_btn, 0, Qt::AlignTop);
    v->addLayout(header);

    auto* divider = new QFrame(card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("QFrame { background: rgba(255, 255, 255, 0.07); border: none; }"));
    v->addWidget(divider);

    desc_lbl = new QLabel(card);
    desc_lbl->setWordWrap(true);
    desc_lbl->setStyleSheet(QStringLiteral("QLabel { background: transparent; font-size: 13px; color: #cbd5e1; }"));
    v->addWidget(desc_lbl);

    cache_meta_lbl = new QLabel(card);
    cache_meta_lbl->setTextFormat(Qt::PlainText);
    cache_meta_lbl->setWordWrap(true);
    v->addWidget(cache_meta_lbl);

    tip_frame = new QFrame(card);
    tip_frame->setObjectName(QStringLiteral("TipFrame"));
    auto* tip_row = new QHBoxLayout(tip_frame);
    tip_row->setContentsMargins(14, 10, 14, 10);
    tip_row->setSpacing(10);
    tip_badge = new QLabel(tip_frame);
    tip_badge->setTextFormat(Qt::PlainText);
    tip_row->addWidget(tip_badge, 0, Qt::AlignTop);
    tip_lbl = new QLabel(tip_frame);
    tip_lbl->setWordWrap(true);
    tip_lbl->setStyleSheet(QStringLiteral(
        "QLabel { background: transparent; border: none; font-size: 12px; font-weight: 500; color: #94a3b8; }"));
    tip_row->addWidget(tip_lbl, 1);
    v->addWidget(tip_frame);

    v->addSpacing(2);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    retry_btn = new VectorRetryButton(t(QStringLiteral("banner_btn_retry")), card);
    // The button shows its testing state before the signal goes out, so a listener that answers at
    // once through set_test_result() ends that state and is not overwritten by it.
    connect(retry_btn, &QPushButton::clicked, this, [this] {
        retry_btn->set_loading(true, t(QStringLiteral("banner_btn_testing")));
        Q_EMIT retry_requested();
    });
    buttons->addWidget(retry_btn);
    ok_btn = new QPushButton(QStringLiteral("Anladım"), card);
    ok_btn->setObjectName(QStringLiteral("FlyoutOkBtn"));
    ok_btn->setCursor(Qt::PointingHandCursor);
    ok_btn->setFixedHeight(38);
    ok_btn->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(255, 255, 255, 0.08); color: #f1f5f9; border: 1px solid rgba(255, 255, "
        "255, 0.16); border-radius: 10px; font-weight: 700; font-size: 12.5px; padding: 0px 24px; }"
        "QPushButton:hover { background: rgba(255, 255, 255, 0.16); border: 1px solid rgba(255, 255, 255, 0.28); "
        "color: #ffffff; }"
        "QPushButton:pressed { background: rgba(255, 255, 255, 0.05); }"));
    connect(ok_btn, &QPushButton::clicked, this, &OfflineWarningFlyout::smooth_close);
    buttons->addWidget(ok_btn);
    v->addLayout(buttons);
}

// Line height needs rich text, so the plain text is turned into HTML. Escaping comes before the
// line breaks, or the <br> tags would be escaped too. The 0.5 rounds the percentage (1.55 gives
// 155) where a bare cast could drop to the number below. The text goes in with the last arg(), so
// a "%1" inside it stays as it is. The unmarked text remains readable in the plain_text property.
void OfflineWarningFlyout::_set_rich(QLabel* label, const QString& text, double line_height) {
    label->setTextFormat(Qt::RichText);
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    label->setText(QStringLiteral("<div style='line-height: %1%;'>%2</div>")
                       .arg(static_cast<int>(line_height * 100 + 0.5))
                       .arg(html));
    label->setProperty("plain_text", text);
}

// Rewrites all texts and styles from the client's present state, and may run at any time after
// _build(). Without a client it shows a default state and an unknown date. The look is remembered
// in _look because the test result's texts depend on it. The success result goes over the fresh
// texts, and only then are the pills and the height measured.
void OfflineWarningFlyout::update_info() {
    const ConnectionState state = api ? api->connection_state() : ConnectionState{};
    const QString updated_at = api ? api->get_cache_info().updated_at : QStringLiteral("Bilinmiyor");
    const FlyoutTexts f = flyout_texts_for(state, updated_at);
    const FlyoutStyles st = flyout_styles(f.green);
    _look = f.look;
    icon_widget->set_mode(f.icon_mode);
    // setStyleSheet() replaces the whole sheet, so the opaque form's rule has to be added again at
    // every refresh.
    card->setStyleSheet(st.card + QLatin1String(OPAQUE_FORM_RULE));
    badge_lbl->setText(f.badge);
    badge_lbl->setStyleSheet(st.title_pill);
    status_detail_lbl->setText(f.detail);
    status_detail_lbl->setStyleSheet(st.detail_pill);
    sub_title_lbl->setText(f.sub_title);
    _set_rich(desc_lbl, f.description, 1.55);
    cache_meta_lbl->setText(f.cache_meta);
    cache_meta_lbl->setStyleSheet(st.data_row);
    tip_frame->setStyleSheet(st.tip_frame);
    tip_badge->setText(f.tip_badge);
    tip_badge->setStyleSheet(st.tip_badge);
    _set_rich(tip_lbl, f.tip, 1.45);
    // A refresh during a running test must not replace the testing label.
    if (!retry_btn->is_loading()) retry_btn->setText(t(QStringLiteral("banner_btn_retry")));
    // A refresh while a successful test's result is on show (the reload that
    // follows the test) keeps that result until the popover closes.
    if (_showing_success) _show_success();
    _fit_pills();
    // A hidden popover is not resized here; show_animated() measures it before showing.
    if (isVisible()) _resize_to_content();
}

void OfflineWarningFlyout::_fit_pills() {
    if (!_pills) return;
    // The text column: the popover less its shadow margins, the card's
    // margins, the icon, the close button and the two gaps between them.
    const int room = FLYOUT_W - 2 * 14 - 2 * 24 - AlertShieldVectorIcon::ICON_SIDE - 28 - 2 * 14;
    // The width hints depend on the font and padding of the style sheets just set, which polishing
    // applies.
    badge_lbl->ensurePolished();
    status_detail_lbl->ensurePolished();
    // The pills stand side by side as long as they fit exactly: widths of 120 and 90 with the 8 px
    // gap need 218, so a room of 218 keeps the row and 217 stacks them.
    const int need = badge_lbl->sizeHint().width() + _pills->spacing() + status_detail_lbl->sizeHint().width();
    _pills->setDirection(need > room ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Overwrites just the two pills and the description; the icon, the card's style and the tip stay
// as update_info() left them. It is called again after each refresh, so it must build its texts
// from _look alone.
void OfflineWarningFlyout::_show_success() {
    const TestResultTexts r = test_result_texts(true, _look, QString());
    badge_lbl->setText(r.badge);
    badge_lbl->setStyleSheet(flyout_styles(true).title_pill);
    status_detail_lbl->setText(r.detail);
    status_detail_lbl->setStyleSheet(flyout_success_detail_style());
    _set_rich(desc_lbl, r.description, 1.55);
    _fit_pills();
}

// Ends the button's testing state and shows the outcome. A success is remembered, so that later
// refreshes keep it, and closes the popover after a delay. A failure changes only the detail pill
// and the tip, and the next update_info() writes over both.
void OfflineWarningFlyout::set_test_result(bool is_online, const QString& message) {
    retry_btn->set_loading(false, t(QStringLiteral("banner_btn_retry")));
    const TestResultTexts r = test_result_texts(is_online, _look, message);
    if (r.success) {
        _showing_success = true;
        _show_success();
        QPointer<OfflineWarningFlyout> self(this);
        // The timer has this popover as context, so it dies with it. If the user has closed the
        // popover in the meantime, smooth_close() returns at once.
        QTimer::singleShot(_success_close_ms, this, [self] {
            if (self) self->smooth_close();
        });
    } else {
        _showing_success = false;
        status_detail_lbl->setText(r.detail);
        _set_rich(tip_lbl, r.tip, 1.45);
    }
    _fit_pills();
    if (isVisible()) _resize_to_content();
}

int OfflineWarningFlyout::_resize_to_content() {
    // The content's height at the popover's fixed width (its labels wrap).
    int h = sizeHint().height();
    if (layout()) {
        // Activating the layout takes in texts changed just before. Wrapped labels make the height
        // depend on the width, which the plain size hint does not reflect; that hint stays as the
        // answer only for a layout without such a dependency.
        layout()->activate();
        if (layout()->hasHeightForWidth()) h = layout()->totalHeightForWidth(FLYOUT_W);
    }
    resize(FLYOUT_W, h);
    return h;
}

// Sizes the popover first, because its place depends on its height. A missing anchor leaves the
// badge's rectangle empty, and the window is taken from the parent or, without one, from the
// anchor. The result is also kept in _target_x and _target_y, from which smooth_close() works out
// where its slide ends.
QPoint OfflineWarningFlyout::_calculate_position() {
    const int h = _resize_to_content();
    QRect badge_rect;
    if (QWidget* anchor = anchor_widget.data())
        badge_rect = QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QRect window_rect;
    if (QWidget* host = parentWidget()) window_rect = host->window()->frameGeometry();
    else if (QWidget* anchor = anchor_widget.data()) window_rect = anchor->window()->frameGeometry();
    const QPoint pos = flyout_position(badge_rect, QSize(FLYOUT_W, h), window_rect);
    _target_x = pos.x();
    _target_y = pos.y();
    return pos;
}

// Does nothing once closing has begun. The window is made transparent and put 12 px above its
// place before show(), so it never flashes up at full strength: for a final y of 100 it starts at
// 88 and slides down while fading in.
void OfflineWarningFlyout::show_animated() {
    if (_closing) return;
    const QPoint pos = _calculate_position();
    setWindowOpacity(0.0);
    move(pos.x(), pos.y() - 12);
    show();
    raise();
    // The flag keeps installing and removing in pairs across show_animated(), smooth_close() and
    // the destructor.
    if (!_filter_installed) {
        qApp->installEventFilter(this);
        _filter_installed = true;
    }
    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", group);
    fade->setDuration(OPEN_MS);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    auto* slide = new QPropertyAnimation(this, "pos", group);
    slide->setDuration(OPEN_MS);
    slide->setStartValue(QPoint(pos.x(), pos.y() - 12));
    slide->setEndValue(pos);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(fade);
    group->addAnimation(slide);
    // Kept so that smooth_close() can stop an opening halfway; the group deletes itself when it
    // stops.
    _anim = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// The close button, the OK button, the keys, a press outside and the success timer all end here.
// The _closing flag lets the first one through and turns the others away, so one fade runs and
// dismissed() is emitted once for it.
void OfflineWarningFlyout::smooth_close() {
    if (_closing) return;
    _closing = true;
    if (_filter_installed) {
        qApp->removeEventFilter(this);
        _filter_installed = false;
    }
    // The opening animation writes the same opacity and position, and would fight the closing one
    // if it ran on.
    if (_anim) _anim->stop();
    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", group);
    fade->setDuration(CLOSE_MS);
    // Starting from the present opacity, and below from the present position, keeps a popover
    // closed halfway through its opening from jumping.
    fade->setStartValue(windowOpacity());
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InCubic);
    auto* slide = new QPropertyAnimation(this, "pos", group);
    slide->setDuration(CLOSE_MS);
    slide->setStartValue(pos());
    slide->setEndValue(QPoint(_target_x, _target_y - 10));
    slide->setEasingCurve(QEasingCurve::InCubic);
    group->addAnimation(fade);
    group->addAnimation(slide);
    // The window is hidden before dismissed() goes out, so listeners find it already closed.
    connect(group, &QAbstractAnimation::finished, this, [this] {
        close();
        Q_EMIT dismissed();
    });
    _anim = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Sees the events of the whole application while the popover is open. It returns false on every
// path, so a press outside closes the popover and still reaches the widget under it.
bool OfflineWarningFlyout::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && isVisible() && !_closing) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPos();
        // The frame includes the transparent shadow margin, so a press there counts as inside.
        if (frameGeometry().contains(global)) return false;
        if (QWidget* anchor = anchor_widget.data()) {
            // A press on the visible badge is left to the badge itself and does not close the
            // popover here.
            if (anchor->isVisible() && anchor->rect().contains(anchor->mapFromGlobal(global))) return false;
        }
        smooth_close();
    }
    return false;
}

// Keys that a focused child has not taken arrive here; Escape, Return and Enter close the popover,
// others go on to QWidget.
void OfflineWarningFlyout::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        smooth_close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Draws the shadow as seven rounded rectangles, each larger than the one before, in the margin
// around the card; the card, a child widget, is painted over their middle.
void OfflineWarningFlyout::paintEvent(QPaintEvent*) {
    if (!card) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());
    p.setPen(Qt::NoPen);
    const QRectF c(card->geometry());
    for (int i = 1; i <= 7; ++i) {
        // The alpha falls from 19 at i = 1 to 2 at i = 7. The rectangles overlap, so the shadow is
        // darkest at the card's edge and fades outwards.
        const int alpha = static_cast<int>(22 * (1.0 - i / 8.0));
        p.setBrush(QColor(0, 0, 0, alpha));
        // The shadow reaches further down than up: the outermost ring extends 7 px at the sides, 6
        // above and 11 below, all within the 14 px margin.
        const QRectF r = c.adjusted(-i, -(i - 1), i, i + 4);
        p.drawRoundedRect(r, 20 + i, 20 + i);
    }
}

}  // namespace orvu
