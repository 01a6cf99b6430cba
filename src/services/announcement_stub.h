#pragma once
// The announcement side of the remote status channel, in the least form the
// main window needs until that channel is built: the last known announcement
// state (none yet) and the popover the bell button opens.
#include "core/json_io.h"

#include <QPointer>
#include <QWidget>
#include <utility>

namespace orvu {

// "id", "title", "message", "link" of the active announcement.
using AnnouncementInfo = ordered_json;

// The last announcement state the status channel parsed, from memory:
// (active flag, AnnouncementInfo or an empty map).
std::pair<bool, AnnouncementInfo> get_current_active_announcement();

// Test seam: the state get_current_active_announcement answers.
void set_current_active_announcement_for_tests(bool active, const AnnouncementInfo& data);

class AnnouncementFlyout final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnouncementFlyout)

public:
    static constexpr int WIDTH = 440;

    AnnouncementFlyout(const AnnouncementInfo& data, QWidget* anchor, QWidget* parent = nullptr);

    void show_animated();
    // Closes the popover, once.
    void smooth_close();
    bool is_closing() const { return _closing; }

private:
    QPointer<QWidget> _anchor;
    bool _closing = false;
};

}  // namespace orvu
