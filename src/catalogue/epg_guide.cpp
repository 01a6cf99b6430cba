/*
 * Works out what a live channel's guide card shows from the panel's programme listing.
 * epg_card_state() reads the reply with epg_programmes(), lets epg_now_next() choose the programme
 * on air and the one after it, and fills the tag, title, time, progress and next line. When
 * nothing is on air it starts from epg_no_programme_state(), which depends on the client's state.
 * The card functions take the time as an argument; epg_now() supplies it from the system clock or
 * from a replacement guarded by a mutex.
 */
#include "catalogue/epg_guide.h"

#include "core/i18n.h"
#include "core/item_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace orvu {

const char* const SVG_EPG_BROADCAST =
    "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24' fill='none' "
    "stroke='#ffffff' stroke-width='2.3' stroke-linecap='round' stroke-linejoin='round'>"
    "<path d='M4.9 19.1C1 15.2 1 8.8 4.9 4.9'/><path d='M7.8 16.2c-2.3-2.3-2.3-6.1 0-8.5'/>"
    "<path d='M16.2 7.8c2.3 2.3 2.3 6.1 0 8.5'/><path d='M19.1 4.9C23 8.8 23 15.2 19.1 19.1'/>"
    "<circle cx='12' cy='12' r='2.2' fill='#ffffff'/></svg>";

const char* const SVG_EPG_CLOCK =
    "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24' fill='none' "
    "stroke='#94a3b8' stroke-width='2.2' stroke-linecap='round' stroke-linejoin='round'>"
    "<circle cx='12' cy='12' r='9'/><polyline points='12 6 12 12 15 14'/></svg>";

// The triangle's fill is rgba(192, 132, 252, 0.3), written as colour and
// opacity since the SVG renderer reads no rgba() colours.
const char* const SVG_EPG_NEXT =
    "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24' fill='none' "
    "stroke='#c084fc' stroke-width='2.3' stroke-linecap='round' stroke-linejoin='round'>"
    "<polygon points='5 4 15 12 5 20 5 4' fill='#c084fc' fill-opacity='0.3'/>"
    "<line x1='19' y1='5' x2='19' y2='19'/></svg>";

const char* const SVG_EPG_SIGNAL =
    "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24' fill='none' "
    "stroke='#10b981' stroke-width='2.2' stroke-linecap='round' stroke-linejoin='round'>"
    "<polyline points='22 12 18 12 15 21 9 3 6 12 2 12'/></svg>";

// ---- icons ----------------------------------------------------------------------------

QString timer_svg_text(const QString& color) {
    // toHtmlEscaped() leaves the single quote alone, yet the SVG attributes are delimited by it,
    // so it is replaced separately. This has to come second, or the "&" of "&#39;" would itself be
    // escaped.
    QString c = color.toHtmlEscaped();
    c.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return QStringLiteral(
               "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24' fill='none' "
               "stroke='%1' stroke-width='2.2' stroke-linecap='round' stroke-linejoin='round'>"
               "<circle cx='12' cy='14' r='8'/><line x1='12' y1='10' x2='12' y2='14'/>"
               "<line x1='12' y1='14' x2='15' y2='15'/><path d='m19 5-2 2'/><path d='M5 5l2 2'/>"
               "<line x1='12' y1='2' x2='12' y2='6'/></svg>")
        .arg(c);
}

const char* epg_icon_svg(EpgIcon icon) {
    switch (icon) {
    case EpgIcon::Broadcast: return SVG_EPG_BROADCAST;
    case EpgIcon::Clock: return SVG_EPG_CLOCK;
    case EpgIcon::Next: return SVG_EPG_NEXT;
    case EpgIcon::Signal: return SVG_EPG_SIGNAL;
    }
    // Reached only by a value outside the enumerators. With no default case in the switch, a
    // compiler can warn when a new icon is not handled.
    return SVG_EPG_BROADCAST;
}

// ---- clock ----------------------------------------------------------------------------

namespace {

// The mutex and the override are created on first use, so they do not depend on the order in which
// static objects of other files are set up.
std::mutex& clock_lock() {
    static std::mutex m;
    return m;
}
std::function<QDateTime()>& clock_override() {
    static std::function<QDateTime()> fn;
    return fn;
}

QString hhmm(const QDateTime& t) { return t.toString(QStringLiteral("HH:mm")); }

QString live_now_text(const QDateTime& now) { return QStringLiteral("Canlı • ") + hhmm(now); }

}  // namespace

QDateTime epg_now() {
    std::function<QDateTime()> fn;
    {
        std::lock_guard<std::mutex> g(clock_lock());
        // The function is copied under the lock and called after its release. A clock that itself
        // calls set_epg_clock_for_tests() would otherwise block on this mutex, which is not
        // recursive.
        fn = clock_override();
    }
    return fn ? fn() : QDateTime::currentDateTime();
}

void set_epg_clock_for_tests(std::function<QDateTime()> clock) {
    std::lock_guard<std::mutex> g(clock_lock());
    // An empty function brings the system clock back.
    clock_override() = std::move(clock);
}

// Seconds with the milliseconds as a fraction: 1500 ms gives 1.5.
double epg_now_secs() { return epg_now().toMSecsSinceEpoch() / 1000.0; }

// ---- reading the answer -----------------------------------------------------------------

QDateTime parse_epg_time(const ordered_json& value) {
    if (!value.is_string()) return QDateTime();
    const QString s = QString::fromStdString(value.get<std::string>()).trimmed();
    // The whole text must match, seconds included; a time that ends in "20:00" without seconds is
    // not read.
    QDateTime t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) return QDateTime();
    // Marks the clock reading as local time without shifting it.
    t.setTimeSpec(Qt::LocalTime);
    return t;
}

QDateTime parse_epg_timestamp(const ordered_json& value) {
    static constexpr qint64 kLast = 253402300799LL;  // 9999-12-31 23:59:59 UTC
    qint64 secs = 0;
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // Compared while still unsigned, so the cast below cannot overflow.
        if (u > std::uint64_t(kLast)) return QDateTime();
        secs = qint64(u);
    } else if (value.is_number_integer()) {
        secs = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d > double(kLast)) return QDateTime();
        secs = qint64(d);
    } else if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        // Twelve digits are enough for kLast and far below the qint64 limit, so toLongLong()
        // cannot overflow. As only digits pass the loop, signs and decimal points are refused.
        if (text.isEmpty() || text.size() > 12) return QDateTime();
        for (const QChar c : text)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QDateTime();
        secs = text.toLongLong();
    } else {
        return QDateTime();
    }
    // Zero counts as no time rather than as the epoch, so programme_time() goes on to the text
    // form.
    if (secs <= 0 || secs > kLast) return QDateTime();
    return QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
}

namespace {

// A programme time: the time stamp when readable, else the text.
QDateTime programme_time(const ordered_json& entry, const char* stamp_key, const char* text_key) {
    // A stamp that is present but unreadable does not end the search; the text is tried next.
    // |entry| must be an object, which epg_programmes() checks before it calls.
    const auto stamp = entry.find(stamp_key);
    if (stamp != entry.end()) {
        const QDateTime t = parse_epg_timestamp(*stamp);
        if (t.isValid()) return t;
    }
    const auto text = entry.find(text_key);
    return text != entry.end() ? parse_epg_time(*text) : QDateTime();
}

// An end that equals or precedes the start does not count, so a timed programme has a length above
// zero.
bool timed(const EpgProgramme& p) { return p.start.isValid() && p.end.isValid() && p.end > p.start; }

}  // namespace

QVector<EpgProgramme> epg_programmes(const ordered_json& reply, int limit) {
    // Two reply shapes are accepted: an object with the list under "epg_listings", or the bare
    // list. Anything else leaves the pointer null and gives no programmes.
    const ordered_json* list = nullptr;
    if (reply.is_object()) {
        const auto it = reply.find("epg_listings");
        if (it != reply.end()) list = &*it;
    } else if (reply.is_array()) {
        list = &reply;
    }
    QVector<EpgProgramme> out;
    if (!list || !list->is_array()) return out;
    for (const auto& entry : *list) {
        if (out.size() >= limit) break;
        // An entry that is not an object is still added, without title and times. It keeps its
        // place in the order, which matters when epg_now_next() goes by position, and it counts
        // towards the limit.
        EpgProgramme p;
        if (entry.is_object()) {
            const auto title = entry.find("title");
            if (title != entry.end() && !title->is_null()) {
                // Tells an empty title from a missing one; only the missing one gets the card's
                // default text.
                p.has_title = true;
                p.title = _decode_epg_title(*title);
            }
            p.start = programme_time(entry, "start_timestamp", "start");
            p.end = programme_time(entry, "stop_timestamp", "end");
        }
        out.push_back(p);
    }
    return out;
}

EpgNowNext epg_now_next(const QVector<EpgProgramme>& programmes, const QDateTime& now) {
    EpgNowNext out;
    // One timed programme is enough to leave this branch. From then on an untimed first entry is
    // no longer taken as the one on air.
    if (std::none_of(programmes.begin(), programmes.end(), timed)) {
        // Nothing to place in time: the panel's order.
        if (!programmes.isEmpty()) {
            out.has_now = true;
            out.now = programmes.at(0);
        }
        if (programmes.size() >= 2) {
            out.has_next = true;
            out.next = programmes.at(1);
        }
        return out;
    }
    int on_air = -1;
    for (int i = 0; i < programmes.size() && on_air < 0; ++i) {
        const EpgProgramme& p = programmes.at(i);
        // The start is included and the end is not. With A from 20:00 to 21:00 and B from 21:00 to
        // 22:00, exactly 21:00 belongs to B alone. Where programmes overlap, the first in the list
        // wins.
        if (timed(p) && p.start <= now && now < p.end) on_air = i;
    }
    // The next programme is the one with the earliest start after this point, so the listing need
    // not be sorted. With A on air since 20:00 and others at 22:00 and 21:00, the one at 21:00 is
    // chosen. With nothing on air, the search begins at the current time.
    const QDateTime after = on_air >= 0 ? programmes.at(on_air).start : now;
    int next = -1;
    for (int i = 0; i < programmes.size(); ++i) {
        const EpgProgramme& p = programmes.at(i);
        if (i == on_air || !p.start.isValid() || p.start <= after) continue;
        if (next < 0 || p.start < programmes.at(next).start) next = i;
    }
    // A programme right after the one on air whose start cannot be read
    // still follows it.
    if (next < 0 && on_air >= 0 && on_air + 1 < programmes.size() && !programmes.at(on_air + 1).start.isValid())
        next = on_air + 1;
    if (on_air >= 0) {
        out.has_now = true;
        out.now = programmes.at(on_air);
    }
    // Can hold without a programme on air, when the listing starts later or has a gap now; the
    // card handles that case separately.
    if (next >= 0) {
        out.has_next = true;
        out.next = programmes.at(next);
    }
    return out;
}

double epg_progress(const QDateTime& start, const QDateTime& end, const QDateTime& now) {
    // Unknown or reversed times give the middle of the bar, and the division below gets a span
    // above zero.
    if (!start.isValid() || !end.isValid() || end <= start) return 0.5;
    const double span = static_cast<double>(start.msecsTo(end));
    const double ran = static_cast<double>(start.msecsTo(now));
    // From 20:00 to 21:00, the time 20:15 gives 900000 / 3600000 = 0.25. At 20:00 the 0 is raised
    // to 0.05, and at 21:00 the 1 is lowered to 0.95, so the bar is neither empty nor full.
    return std::clamp(ran / span, 0.05, 0.95);
}

QString epg_short_next_title(const QString& title) {
    if (title.size() <= EPG_NEXT_TITLE_MAX) return title;
    // Spaces left at the cut are removed so that the ellipsis sits directly on the last word.
    QString cut = title.left(EPG_NEXT_TITLE_CUT);
    while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
    return cut + QStringLiteral("…");
}

bool epg_reply_storable(const ordered_json& reply) {
    // Only an empty object or list is refused among these. A reply with an empty "epg_listings" is
    // itself not empty and can be stored.
    if (reply.is_object() || reply.is_array()) return !reply.empty();
    return false;
}

// Both times are in seconds, as epg_now_secs() gives them. An age of exactly EPG_CACHE_SECS is no
// longer fresh.
bool epg_cache_fresh(double fetched_at, double now) { return now - fetched_at < EPG_CACHE_SECS; }

// ---- card states --------------------------------------------------------------------------

EpgCardState epg_waiting_state(const QDateTime& now) {
    EpgCardState s;
    s.tag_icon = EpgIcon::Broadcast;
    s.tag = QStringLiteral("ŞU AN YAYINDA");
    s.now_title = QStringLiteral("Yayın akışı bilgisi yükleniyor...");
    s.time_text = live_now_text(now);
    s.progress = 1.0;
    s.sub_visible = true;
    s.sub_icon = EpgIcon::Signal;
    s.next_text = QStringLiteral("Sinyal kontrol ediliyor...");
    return s;
}

EpgCardState epg_no_programme_state(const QDateTime& now, const EpgClientState& client) {
    EpgCardState s;
    s.time_text = live_now_text(now);
    // With no programme to measure, the bar is shown full.
    s.progress = 1.0;
    s.sub_visible = true;
    s.sub_icon = EpgIcon::Signal;
    // The ban is tested first, so its text wins when the client is also in cache mode.
    if (client.is_ip_banned) {
        s.tag_icon = EpgIcon::Signal;
        s.tag = t(QStringLiteral("epg_ip_banned_tag"));
        s.now_title = t(QStringLiteral("epg_ip_banned_title"));
        s.next_text = t(QStringLiteral("epg_ip_banned_desc"));
    } else if (client.is_cache_mode) {
        s.tag_icon = EpgIcon::Signal;
        s.tag = QStringLiteral("ÇEVRİMDIŞI ÖNBELLEK");
        s.now_title = QStringLiteral("Yayın Akışı Alınamadı");
        s.next_text = QStringLiteral("Sunucu bağlantısı yok • Rehber güncellenemiyor");
    } else {
        s.tag_icon = EpgIcon::Broadcast;
        s.tag = QStringLiteral("CANLI YAYIN REHBERİ");
        s.now_title = QStringLiteral("Kesintisiz 7/24 Canlı Yayın");
        s.next_text = QStringLiteral("Canlı yayın sinyali aktif • Kesintisiz akış");
    }
    return s;
}

namespace {

// The next line: "SIRADA:", the start when known, and the title, escaped.
void set_next_line(EpgCardState& s, const EpgProgramme& next) {
    // Shortened before it is escaped; the other way round, the cut could fall inside an entity
    // such as "&amp;" and the markup would count towards the length.
    const QString title = epg_short_next_title(next.has_title ? next.title : QString());
    QString html = QStringLiteral("<b style='color:#c084fc;'>SIRADA:</b> ");
    if (next.start.isValid())
        html += QStringLiteral("<span style='color:#e2e8f0;'>") + hhmm(next.start) + QStringLiteral("</span> • ");
    // The line is shown as rich text, so a title that contains "<b>" must be escaped to appear as
    // written.
    html += title.toHtmlEscaped();
    s.sub_visible = true;
    s.sub_icon = EpgIcon::Next;
    s.next_text = html;
    s.next_is_rich = true;
}

}  // namespace

EpgCardState epg_card_state(const ordered_json& reply, const QDateTime& now, const EpgClientState& client) {
    const QVector<EpgProgramme> progs = epg_programmes(reply);
    if (progs.isEmpty()) return epg_no_programme_state(now, client);
    const EpgNowNext chosen = epg_now_next(progs, now);
    if (!chosen.has_now) {
        // The listing has ended, or its first programme is still to come.
        EpgCardState s = epg_no_programme_state(now, client);
        // Replaces only the lower line; the tag, title and full bar of the no-programme state
        // remain.
        if (chosen.has_next) set_next_line(s, chosen.next);
        return s;
    }

    const EpgProgramme& cur = chosen.now;
    EpgCardState s;
    s.tag_icon = EpgIcon::Broadcast;
    s.tag = QStringLiteral("ŞU AN YAYINDA");
    s.now_title = cur.has_title ? cur.title : QStringLiteral("Canlı Program");
    // Only the validity of the times is tested here. If the end precedes the start, both are still
    // printed and epg_progress() answers 0.5.
    if (cur.start.isValid() && cur.end.isValid()) {
        s.time_text = hhmm(cur.start) + QStringLiteral(" - ") + hhmm(cur.end);
        s.progress = epg_progress(cur.start, cur.end, now);
    } else {
        s.time_text = QStringLiteral("Canlı Yayın");
        // The same middle value that epg_progress() gives for times it cannot use.
        s.progress = 0.5;
    }
    if (chosen.has_next)
        set_next_line(s, chosen.next);
    else
        s.sub_visible = false;
    return s;
}

}  // namespace orvu
