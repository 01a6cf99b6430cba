#pragma once
// The player's two overlay bars with their contents: the header (back button
// and title) and the control bar (time-line row; controls row with a left,
// centre and right group). The window keeps the returned widgets under these
// names and wires their signals.
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QLabel;
class QWidget;

namespace orvu {

class FrostedHUDBar;
class ModernProgressBar;
class BarKeyboard;
class PlayerPaintedButton;
class PremiumEpisodeNavButton;
class PremiumIconButton;
class PremiumSkipButton;
class VectorBackButton;
class VectorPlayButton;
class VectorVolumeButton;

struct PlayerHeaderWidgets {
    FrostedHUDBar* header_bar = nullptr;
    VectorBackButton* top_back_btn = nullptr;
    QLabel* header_title_label = nullptr;
};

struct PlayerControlWidgets {
    FrostedHUDBar* controls_widget = nullptr;
    // time-line row
    QLabel* time_label_cur = nullptr;
    ModernProgressBar* seek_bar = nullptr;
    QLabel* time_label_dur = nullptr;
    QLabel* res_badge = nullptr;
    QLabel* live_badge = nullptr;
    // controls row: left group
    PremiumIconButton* restart_btn = nullptr;
    // centre group
    PremiumEpisodeNavButton* prev_ep_btn = nullptr;
    PremiumSkipButton* r30_btn = nullptr;
    PremiumSkipButton* r10_btn = nullptr;
    VectorPlayButton* vector_play_btn = nullptr;
    PremiumSkipButton* f10_btn = nullptr;
    PremiumSkipButton* f30_btn = nullptr;
    PremiumEpisodeNavButton* next_ep_btn = nullptr;
    // right group
    PremiumIconButton* sub_btn = nullptr;
    PremiumIconButton* audio_track_btn = nullptr;
    PremiumIconButton* aspect_btn = nullptr;
    PremiumIconButton* speed_btn = nullptr;
    VectorVolumeButton* volume_icon_btn = nullptr;
    ModernProgressBar* volume_bar = nullptr;
    PremiumIconButton* fullscreen_btn = nullptr;
    // The keyboard on both bars (made by make_bar_keyboard once the header exists).
    BarKeyboard* keyboard = nullptr;
};

// The keyboard on the player's two bars. The bars are tool windows that
// never take the focus (the window keeps the keyboard while the video
// plays), so their buttons are reached by a ring of their own: step() puts
// it on the next shown, enabled button (the header's back button first, then
// the control bar from left to right, round the end), press() presses that
// button as a click does. The ring goes when the keyboard leaves (clear())
// and when either bar is hidden (faded out, or the player left).
class BarKeyboard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarKeyboard)

public:
    BarKeyboard(std::vector<PlayerPaintedButton*> order, std::vector<QWidget*> bars, QObject* parent = nullptr);

    bool active() const { return !_current.isNull(); }
    PlayerPaintedButton* current() const;
    // On by one (|forward|) or back by one; from no ring, to the first or the last.
    void step(bool forward);
    // Presses the ringed button (its click comes from the event loop, so a
    // menu it opens runs outside the key's handling).
    void press();
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _set(PlayerPaintedButton* button);

    std::vector<QPointer<PlayerPaintedButton>> _order;
    QPointer<PlayerPaintedButton> _current;
};

// The keyboard over |header|'s back button and |controls|' buttons, in
// their order on screen; stored in |controls|.keyboard (a child of the
// control bar).
BarKeyboard* make_bar_keyboard(const PlayerHeaderWidgets& header, PlayerControlWidgets& controls);

constexpr int CONTROL_BAR_HEIGHT = 108;
constexpr int VOLUME_BAR_WIDTH = 84;

// The header bar ("PlayerHeaderBar"), a tool window of |window|.
PlayerHeaderWidgets build_player_header_bar(QWidget* window);
// The control bar ("PlayerControlBar"), a tool window of |window|, with the
// volume display at |volume| (0..1) and the mute state.
PlayerControlWidgets build_player_control_bar(QWidget* window, double volume, bool muted);

// The tips after a language change (the full-screen one as the window stands).
void retranslate_player_controls(const PlayerControlWidgets& controls, bool fullscreen);
// The full-screen button's icon and tip for the window's state.
void set_fullscreen_button_state(PremiumIconButton* button, bool fullscreen);

}  // namespace orvu
