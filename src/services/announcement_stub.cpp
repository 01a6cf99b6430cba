/*
 * Keeps one announcement state in memory behind a mutex and shows an announcement as a frameless
 * window beside its anchor. The flag and the data are read and written together under the lock, so
 * a reader gets a matching pair. The flyout takes its texts at construction, so later state
 * changes do not reach an open window.
 */
#include "services/announcement_stub.h"

#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QVBoxLayout>

namespace orvu {

namespace {

QMutex g_state_lock;
bool g_active = false;
AnnouncementInfo g_data = AnnouncementInfo::object();

// A missing or non-text member gives an empty string, which leaves the label blank.
QString field(const AnnouncementInfo& data, const char* key) {
    if (!data.is_object()) return {};
    const auto it = data.find(key);
    return (it != data.end() && it->is_string()) ? QString::fromStdString(it->get<std::string>()) : QString();
}

}  // namespace

std::pair<bool, AnnouncementInfo> get_current_active_announcement() {
    QMutexLocker lock(&g_state_lock);
    return {g_active, g_data};
}

void set_current_active_announcement_for_tests(bool active, const AnnouncementInfo& data) {
    QMutexLocker lock(&g_state_lock);
    g_active = active;
    g_data = data.is_object() ? data : AnnouncementInfo::object();
}

AnnouncementFlyout::AnnouncementFlyout(const AnnouncementInfo& data, QWidget* anchor, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), _anchor(anchor) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(WIDTH);
    setStyleSheet(QStringLiteral("background: #11151c; color: #f1f5f9; border: 1px solid rgba(255,255,255,0.10);"
                                 "border-radius: 14px;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    auto* title = new QLabel(field(data, "title"), this);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700; border: none;"));
    auto* message = new QLabel(field(data, "message"), this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("font-size: 13px; color: #cbd5e1; border: none;"));
    layout->addWidget(title);
    layout->addWidget(message);
}

void AnnouncementFlyout::show_animated() {
    // The size must be settled first, because the position below uses height().
    adjustSize();
    if (_anchor) {
        const QPoint g = _anchor->mapToGlobal(QPoint(_anchor->width() + 10, 0));
        // Lines up the bottom edges: with the anchor's top at 600, its height 40 and a popover 120
        // high, y is 520 and both end at 640.
        move(g.x(), g.y() + _anchor->height() - height());
    }
    show();
    raise();
}

void AnnouncementFlyout::smooth_close() {
    if (_closing) return;
    _closing = true;
    close();
}

}  // namespace orvu
