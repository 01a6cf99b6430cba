#pragma once
// What the connection badge and its popover show for a state of the
// provider client: the badge mode, the popover's look with its texts and
// style-sheet values, the result of a connection test, and where the popover
// hangs. No widget headers.
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

namespace orvu {

struct ConnectionState;

// "online" (hidden), "ip_banned" or "offline_cache".
QString badge_mode_for(const ConnectionState& state);

// The badge's colours for a mode.
struct BadgeColors {
    int fill_rgb[3];
    int fill_alpha;
    int fill_alpha_hover;
    int border_alpha;
    int border_alpha_hover;
    int glow_alpha;
    int text_rgb[3];
};
BadgeColors badge_colors_for(const QString& mode);

enum class FlyoutLook { Online, Banned, Offline };
FlyoutLook flyout_look_for(const ConnectionState& state);

// The style-sheet values of one style set ("green" or "neutral").
struct FlyoutStyles {
    QString card;         // QFrame#FlyoutCard
    QString title_pill;
    QString detail_pill;
    QString data_row;
    QString tip_frame;    // QFrame#TipFrame
    QString tip_badge;
};
FlyoutStyles flyout_styles(bool green);
// The detail pill after a successful test.
QString flyout_success_detail_style();

struct FlyoutTexts {
    FlyoutLook look = FlyoutLook::Offline;
    QString icon_mode;    // "online", "ip_banned", "offline"
    QString badge;        // title pill
    QString detail;       // detail pill
    QString sub_title;
    QString description;
    QString cache_meta;   // data-source row
    QString tip_badge;
    QString tip;
    bool green = false;
};
// |updated_at| is the cache summary's time text ("Bilinmiyor" when none).
FlyoutTexts flyout_texts_for(const ConnectionState& state, const QString& updated_at);

// The popover's texts after a test (on top of the look of the new state):
// a failure reads "HÂLÂ ENGELLİ" in the banned look and "HÂLÂ ÇEVRİMDIŞI" /
// "STILL OFFLINE" otherwise, with the test's message or advice for the state.
struct TestResultTexts {
    QString badge;        // empty: unchanged
    QString detail;
    QString description;  // empty: unchanged
    QString tip;          // empty: unchanged
    bool success = false;
};
TestResultTexts test_result_texts(bool is_online, FlyoutLook look, const QString& message);

// The toast after a test: the success text, the still-banned text for the
// status word "ip_banned", else the test's own message.
QString test_result_toast(bool ok, const QString& status, const QString& message);

// Where the popover of |size| hangs under the badge |badge| (screen
// coordinates), kept inside |window| (16 px from the left, right and bottom
// edges, 30 px from the top; an empty range takes its lower bound).
QPoint flyout_position(const QRect& badge, const QSize& size, const QRect& window);

}  // namespace orvu
