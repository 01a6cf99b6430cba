/*
 * Builds the header and control bar as Qt widget trees and returns plain pointers to the parts;
 * the Qt parents own them, so the structs must not outlive the window. Once both bars exist,
 * make_bar_keyboard links their buttons into one ring, which step() moves and press() clicks. The
 * last two functions rewrite tips, badge text and the full-screen icon on widgets already built,
 * so a language or window change needs no rebuild.
 */
#include "player/control_bar.h"

#include "core/i18n.h"
#include "player/overlay_windows.h"
#include "player/player_buttons.h"
#include "player/progress_bar.h"
#include "player/resolution_badge.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace orvu {

namespace {

QLabel* bar_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel otherwise guesses the format from the text, and a string that looks like markup would
    // be rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

// Returns the container and hands its row layout back through the reference, so the caller adds
// the buttons in order. The container is transparent to let the bar's own painting show through.
QWidget* group(QWidget* parent, QHBoxLayout*& layout) {
    auto* w = new QWidget(parent);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setStyleSheet(QStringLiteral("background: transparent;"));
    layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return w;
}

}  // namespace

PlayerHeaderWidgets build_player_header_bar(QWidget* window) {
    PlayerHeaderWidgets h;
    h.header_bar = new FrostedHUDBar(false, window);
    h.header_bar->setObjectName(QStringLiteral("PlayerHeaderBar"));
    auto* layout = new QHBoxLayout(h.header_bar);
    layout->setContentsMargins(36, 16, 36, 16);
    layout->setSpacing(18);
    h.top_back_btn = new VectorBackButton(h.header_bar);
    layout->addWidget(h.top_back_btn);
    h.header_title_label = new QLabel(QString(), h.header_bar);
    h.header_title_label->setObjectName(QStringLiteral("PlayerHeaderTitle"));
    h.header_title_label->setTextFormat(Qt::PlainText);  // titles come from the panel
    h.header_title_label->setStyleSheet(
        QStringLiteral("color: #ffffff; font-size: 16px; font-weight: 700; background: transparent;"));
    layout->addWidget(h.header_title_label);
    // The stretch takes the spare width, which keeps the back button and title together at the
    // left.
    layout->addStretch(1);
    return h;
}

PlayerControlWidgets build_player_control_bar(QWidget* window, double volume, bool muted) {
    PlayerControlWidgets c;
    auto* bar = new FrostedHUDBar(true, window);
    c.controls_widget = bar;
    bar->setObjectName(QStringLiteral("PlayerControlBar"));
    bar->setFixedHeight(CONTROL_BAR_HEIGHT);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(28, 12, 28, 14);
    column->setSpacing(6);

    // 1. Time-line row.
    auto* timeline = new QHBoxLayout();
    timeline->setSpacing(16);
    c.time_label_cur = bar_label(QStringLiteral("00:00"),
                                 QStringLiteral("color: #fff; font-weight: 700; font-size: 13px; background: transparent;"),
                                 bar);
    c.seek_bar = new ModernProgressBar(true, false, bar);
    c.time_label_dur = bar_label(
        QStringLiteral("00:00"),
        QStringLiteral("color: #94a3b8; font-weight: 600; font-size: 13px; background: transparent;"), bar);
    c.res_badge = bar_label(QStringLiteral("HD"), resolution_badge_initial_style(), bar);
    // A hidden widget takes no room in a box layout, so the time line fills the row until a badge
    // is shown.
    c.res_badge->hide();
    c.live_badge = bar_label(QString::fromUtf8("● ") + t(QStringLiteral("player_live_badge")), live_badge_style(), bar);
    c.live_badge->hide();
    timeline->addWidget(c.time_label_cur);
    // Only the seek bar stretches: when a time text grows or a badge appears, it gives up the
    // width.
    timeline->addWidget(c.seek_bar, 1);
    timeline->addWidget(c.time_label_dur);
    timeline->addWidget(c.res_badge);
    timeline->addWidget(c.live_badge);
    column->addLayout(timeline);

    // 2. Controls row: three columns, the outer two stretching.
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Equal stretch on both sides keeps the centre group in the middle although the right group is
    // wider than the left. With 1000 px inside the margins and a 400 px centre group, each side
    // gets 300 px, as long as both groups fit in that.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 1);

    QHBoxLayout* left = nullptr;
    QWidget* left_group = group(bar, left);
    c.restart_btn = new PremiumIconButton(QStringLiteral("restart"), QString::fromUtf8("Baştan Başla (R)"), left_group);
    left->addWidget(c.restart_btn);
    left->addStretch(1);

    QHBoxLayout* centre = nullptr;
    QWidget* centre_group = group(bar, centre);
    c.prev_ep_btn = new PremiumEpisodeNavButton(false, centre_group);
    c.r30_btn = new PremiumSkipButton(30, false, centre_group);
    c.r10_btn = new PremiumSkipButton(10, false, centre_group);
    c.vector_play_btn = new VectorPlayButton(centre_group);
    c.f10_btn = new PremiumSkipButton(10, true, centre_group);
    c.f30_btn = new PremiumSkipButton(30, true, centre_group);
    c.next_ep_btn = new PremiumEpisodeNavButton(true, centre_group);
    for (QWidget* b : std::initializer_list<QWidget*>{c.prev_ep_btn, c.r30_btn, c.r10_btn, c.vector_play_btn,
                                                     c.f10_btn, c.f30_btn, c.next_ep_btn})
        centre->addWidget(b);
    // Both episode buttons start hidden; the ring in BarKeyboard::step skips them until they are
    // shown.
    c.prev_ep_btn->hide();
    c.next_ep_btn->hide();

    QHBoxLayout* right = nullptr;
    QWidget* right_group = group(bar, right);
    // The stretch comes first here, so the buttons gather at the right edge, mirroring the left
    // group.
    right->addStretch(1);
    c.sub_btn = new PremiumIconButton(QStringLiteral("subtitle"), t(QStringLiteral("settings_tab_subtitles")), right_group);
    c.audio_track_btn =
        new PremiumIconButton(QStringLiteral("audio"), t(QStringLiteral("settings_tab_audio")), right_group);
    c.aspect_btn =
        new PremiumIconButton(QStringLiteral("aspect_ratio"), t(QStringLiteral("player_aspect_ratio")), right_group);
    c.speed_btn = new PremiumIconButton(QStringLiteral("speed"), t(QStringLiteral("player_speed")), right_group);
    c.volume_icon_btn = new VectorVolumeButton(right_group);
    c.volume_bar = new ModernProgressBar(false, true, right_group);
    c.volume_bar->setFixedWidth(VOLUME_BAR_WIDTH);
    c.fullscreen_btn =
        new PremiumIconButton(QStringLiteral("fullscreen"), QStringLiteral("Tam Ekran (F)"), right_group);
    for (QWidget* b : std::initializer_list<QWidget*>{c.sub_btn, c.audio_track_btn, c.aspect_btn, c.speed_btn,
                                                     c.volume_icon_btn, c.volume_bar})
        right->addWidget(b);
    right->addSpacing(6);
    right->addWidget(c.fullscreen_btn);

    grid->addWidget(left_group, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(centre_group, 0, 1, Qt::AlignCenter);
    grid->addWidget(right_group, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(grid);

    // The volume's bubble stands beside the time texts above it, never on them.
    c.volume_bar->keep_bubble_clear_of({c.time_label_dur, c.res_badge, c.live_badge});

    // Starting volume display (setting the value emits nothing).
    c.volume_bar->setValue(volume);
    // When muted, the icon gets level 0 while the bar keeps the real volume: 0.7 muted leaves the
    // bar at 0.7, so the level to return to stays visible.
    c.volume_icon_btn->set_volume_level(muted ? 0.0 : volume);
    c.volume_icon_btn->set_muted(muted);
    return c;
}

// ---- BarKeyboard ----------------------------------------------------------------------------

BarKeyboard::BarKeyboard(std::vector<PlayerPaintedButton*> order, std::vector<QWidget*> bars, QObject* parent)
    : QObject(parent) {
    // The order given here is the order of the ring. Null entries are dropped, and the QPointers
    // turn null by themselves if a button is destroyed later.
    for (PlayerPaintedButton* b : order)
        if (b) _order.emplace_back(b);
    // Watching the bars is what lets the ring vanish on a hide, whichever code hides them. Qt
    // drops the filter when this object is destroyed.
    for (QWidget* bar : bars)
        if (bar) bar->installEventFilter(this);
}

PlayerPaintedButton* BarKeyboard::current() const { return _current; }

// The list of reachable buttons is rebuilt on every step, because buttons can be hidden, disabled
// or destroyed between two key presses.
void BarKeyboard::step(bool forward) {
    std::vector<PlayerPaintedButton*> shown;
    // isVisibleTo() asks about the button relative to its own window: a button hidden on its own
    // is left out, but a bar that is itself hidden at the moment does not exclude its buttons.
    for (const QPointer<PlayerPaintedButton>& b : _order)
        if (b && b->isEnabled() && b->isVisibleTo(b->window())) shown.push_back(b);
    // With nothing to land on, an old ring is removed rather than left on an unreachable button.
    if (shown.empty()) return clear();
    const auto at = std::find(shown.begin(), shown.end(), _current.data());
    const int n = static_cast<int>(shown.size());
    // This start value holds when there is no ring, and also when the ringed button has since been
    // hidden or disabled and so is not in the list.
    int next = forward ? 0 : n - 1;
    // Adding n before the modulo keeps the value from going negative, since % in C++ keeps the
    // sign. With 5 buttons, back from index 0 gives (0 - 1 + 5) % 5 = 4, and forward from 4 gives
    // (4 + 1 + 5) % 5 = 0.
    if (at != shown.end()) next = (static_cast<int>(at - shown.begin()) + (forward ? 1 : -1) + n) % n;
    _set(shown[static_cast<size_t>(next)]);
}

void BarKeyboard::press() {
    // A button disabled after the ring reached it is not pressed, and the ring stays where it is.
    if (!_current || !_current->isEnabled()) return;
    _current->hide_tip();  // a menu it opens stands where the tip was
    _current->animateClick();
}

void BarKeyboard::clear() { _set(nullptr); }

// Both step() and clear() change the ring through here, so at most one button of this ring is lit.
// The old ring goes off before the new one comes on, and a button destroyed meanwhile reads as
// null and is skipped.
void BarKeyboard::_set(PlayerPaintedButton* button) {
    if (_current == button) return;
    if (_current) _current->set_keyboard_ring(false);
    _current = button;
    if (_current) _current->set_keyboard_ring(true);
}

bool BarKeyboard::eventFilter(QObject* watched, QEvent* event) {
    // Either bar's Hide clears the ring, even if the ringed button is on the other bar. The event
    // is only observed: the base class returns false, so the bar still handles it.
    if (event->type() == QEvent::Hide) clear();
    return QObject::eventFilter(watched, event);
}

// Call this after both builders: a button still null at this point is silently left out of the
// ring for good. The volume slider has no place in the ring; its icon button does.
BarKeyboard* make_bar_keyboard(const PlayerHeaderWidgets& h, PlayerControlWidgets& c) {
    c.keyboard = new BarKeyboard({h.top_back_btn, c.restart_btn, c.prev_ep_btn, c.r30_btn, c.r10_btn,
                                  c.vector_play_btn, c.f10_btn, c.f30_btn, c.next_ep_btn, c.sub_btn,
                                  c.audio_track_btn, c.aspect_btn, c.speed_btn, c.volume_icon_btn, c.fullscreen_btn},
                                 {h.header_bar, c.controls_widget}, c.controls_widget);
    return c.keyboard;
}

void set_fullscreen_button_state(PremiumIconButton* button, bool fullscreen) {
    if (!button) return;
    // Tip and icon change together, so the button never shows one state and describes the other.
    button->set_tip_text(fullscreen ? t(QStringLiteral("player_exit_fullscreen")) + QStringLiteral(" (ESC / F)")
                                    : t(QStringLiteral("player_fullscreen")) + QStringLiteral(" (F)"));
    button->set_icon_type(fullscreen ? QStringLiteral("exit_fullscreen") : QStringLiteral("fullscreen"));
}

// Widgets that are null are skipped, so a partly filled struct is accepted. Texts are set again
// from the current language, with the shortcut key appended outside the translated string.
void retranslate_player_controls(const PlayerControlWidgets& c, bool fullscreen) {
    auto set_tip = [](PlayerPaintedButton* button, const QString& text) {
        if (button) button->set_tip_text(text);
    };
    if (c.live_badge) c.live_badge->setText(QString::fromUtf8("● ") + t(QStringLiteral("player_live_badge")));
    set_tip(c.restart_btn, t(QStringLiteral("hero_restart")) + QStringLiteral(" (R)"));
    set_tip(c.sub_btn, t(QStringLiteral("player_subtitles")));
    set_tip(c.audio_track_btn, t(QStringLiteral("player_audio_tracks")));
    // The wording matches set_fullscreen_button_state; change both together, or the tip will
    // differ after a language switch.
    set_tip(c.fullscreen_btn, fullscreen ? t(QStringLiteral("player_exit_fullscreen")) + QStringLiteral(" (ESC / F)")
                                         : t(QStringLiteral("player_fullscreen")) + QStringLiteral(" (F)"));
    set_tip(c.prev_ep_btn, t(QStringLiteral("player_prev_ep")) + QStringLiteral(" (P)"));
    set_tip(c.next_ep_btn, t(QStringLiteral("player_next_ep")) + QStringLiteral(" (N)"));
    set_tip(c.r10_btn, t(QStringLiteral("player_rewind")));
    set_tip(c.f10_btn, t(QStringLiteral("player_forward")));
    // The table has texts for the 10-second steps only; the 30-second ones
    // follow their pattern.
    const bool turkish = get_current_language() == QLatin1String("tr");
    set_tip(c.r30_btn, turkish ? QStringLiteral("30sn Geri") : QStringLiteral("30s Backward"));
    set_tip(c.f30_btn, turkish ? QString::fromUtf8("30sn İleri") : QStringLiteral("30s Forward"));
}

}  // namespace orvu
