/*
 * Holds at most one open request until the mode it targets can take it, with helpers that read
 * types and ids out of loosely typed JSON. Parking stores the record and arms a timer; a flush
 * then compares modes and load state to drop the record, keep it or hand it out.
 */
#include "mainwindow/pending_open.h"

#include "catalogue/content_item.h"

#include <QTimer>

namespace orvu {

namespace {

// A missing or non-string type gives an empty string instead of a JSON exception, and both accept
// functions turn that down.
QString type_of(const ordered_json& item) {
    if (!item.is_object()) return QString();
    const auto it = item.find("type");
    if (it == item.end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

QString open_target_mode(const ordered_json& item) {
    const QString type = type_of(item);
    return type == QLatin1String("episode") ? QStringLiteral("series") : type;
}

bool home_open_accepts(const QString& type) {
    return type == QLatin1String("vod") || type == QLatin1String("series") || type == QLatin1String("episode");
}

bool library_open_accepts(const QString& type) { return home_open_accepts(type) || type == QLatin1String("live"); }

QString normalize_open_origin(const QString& origin) {
    if (origin == QLatin1String("favorites") || origin == QLatin1String("history")) return origin;
    return QStringLiteral("home");
}

QString open_record_text(const ordered_json& record, const char* key) {
    if (!record.is_object()) return QString();
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return QString();
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return id_text_of(*it);
}

PendingOpenSlot::PendingOpenSlot(SingleShot single_shot, int limit_ms)
    : _single_shot(std::move(single_shot)), _limit_ms(limit_ms) {}

void PendingOpenSlot::park(PendingOpen open, Expired expired) {
    _pending = std::move(open);
    const std::uint64_t serial = ++_serial;
    std::weak_ptr<char> life = _life;
    auto fire = [this, life, serial, expired = std::move(expired)]() {
        // Must come first: the next check reads members through this, which dangles once the slot
        // is destroyed.
        if (life.expired()) return;                   // the slot is gone
        if (!_pending || _serial != serial) return;  // dropped or replaced meanwhile
        // The record stays parked here; the timer itself does not empty the slot.
        if (expired) expired();
    };
    if (_single_shot) _single_shot(_limit_ms, std::move(fire));
    else QTimer::singleShot(_limit_ms, std::move(fire));
}

void PendingOpenSlot::clear() {
    _pending.reset();
    // Outdates running timers: park makes the serial 1, clear 2, the next park 3, so the first
    // timer's 1 no longer matches.
    ++_serial;
}

PendingOpenSlot::FlushResult PendingOpenSlot::flush(const QString& current_mode, bool force, bool load_pending,
                                                    PendingOpen* out) {
    if (!_pending) return FlushResult::Nothing;
    // Tested before force, so even a forced flush drops a "series" record while the mode is "vod".
    if (_pending->mode != current_mode) {
        clear();
        return FlushResult::Dropped;
    }
    if (!force && load_pending) return FlushResult::Waiting;
    if (out) *out = std::move(*_pending);
    // A moved-from optional still holds a value, so without this the slot would keep reporting a
    // pending open.
    clear();
    return FlushResult::Open;
}

}  // namespace orvu
