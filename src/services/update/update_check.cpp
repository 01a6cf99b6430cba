/*
 * Decides whether a newer version is on offer by loading a manifest, from disk or over HTTP, and
 * comparing its version with the running one. run_update_check turns failures and exceptions into
 * a Failed result with a message. UpdateCheckThread runs it, or a check given to it, in the
 * background and turns the one result into a signal. Release notes are read separately:
 * parse_release_notes walks the raw value with NotesWalker, which tries ListLiteral on bracketed
 * text that is not JSON, and cleans and caps the texts it collects.
 */
#include "services/update/update_check.h"

#include "core/http_client.h"
#include "core/i18n.h"
#include "core/version.h"
#include "services/startup/detached_work.h"
#include "services/account/peer_json.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvu {

namespace {

constexpr int MAX_NOTES = 40;
// Shared by ListLiteral's nesting, NotesWalker's recursion and the depth argument of the JSON
// parser, so a deeply nested manifest cannot run the stack out. Both classes count from 0 and
// refuse at "depth > 16", so 17 levels pass.
constexpr int MAX_WALK_DEPTH = 16;
constexpr std::int64_t MAX_MANIFEST_BYTES = 2 * 1024 * 1024;
// Slack over the request's own time-out before start-up stops waiting for it.
constexpr int CHECK_LIMIT_SLACK_MS = 1000;

// ---- single-quoted list literals: ['a', "b", 3, ['c']] ----

class ListLiteral {
public:
    explicit ListLiteral(const QString& text) : _s(text) {}

    // Reads one list with _i as the shared cursor, which a successful helper leaves just past what
    // it consumed. Text left over after the closing bracket fails the parse: "['a', 3,]" gives two
    // items, "['a'] x" gives nothing.
    std::optional<ordered_json> parse() {
        std::optional<ordered_json> v = _list(0);
        _skip();
        if (!v || _i != _s.size())
            return std::nullopt;
        return v;
    }

private:
    void _skip() {
        while (_i < _s.size() && _s[_i].isSpace())
            ++_i;
    }
    std::optional<ordered_json> _list(int depth) {
        _skip();
        if (depth > MAX_WALK_DEPTH || _i >= _s.size() || _s[_i] != QLatin1Char('['))
            return std::nullopt;
        ++_i;
        ordered_json out = ordered_json::array();
        _skip();
        if (_i < _s.size() && _s[_i] == QLatin1Char(']')) {
            ++_i;
            return out;
        }
        while (true) {
            std::optional<ordered_json> item = _value(depth);
            if (!item)
                return std::nullopt;
            out.push_back(std::move(*item));
            _skip();
            if (_i >= _s.size())
                return std::nullopt;
            if (_s[_i] == QLatin1Char(',')) {
                ++_i;
                _skip();
                if (_i < _s.size() && _s[_i] == QLatin1Char(']')) {  // trailing comma
                    ++_i;
                    return out;
                }
                continue;
            }
            if (_s[_i] == QLatin1Char(']')) {
                ++_i;
                return out;
            }
            return std::nullopt;
        }
    }
    std::optional<ordered_json> _value(int depth) {
        _skip();
        if (_i >= _s.size())
            return std::nullopt;
        const QChar c = _s[_i];
        if (c == QLatin1Char('['))
            return _list(depth + 1);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return _string(c);
        const int start = _i;
        while (_i < _s.size() && (_s[_i].isDigit() || _s[_i] == QLatin1Char('.') || _s[_i] == QLatin1Char('-') ||
                                  _s[_i] == QLatin1Char('+') || _s[_i] == QLatin1Char('e') ||
                                  _s[_i] == QLatin1Char('E')))
            ++_i;
        if (_i == start)
            return std::nullopt;
        bool ok = false;
        const QString num = _s.mid(start, _i - start);
        const double d = num.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        // Without a point or exponent the number stays an integer, so 3 is later written as "3"
        // and not "3.0".
        return ordered_json(num.toStdString().find_first_of(".eE") == std::string::npos ? ordered_json(num.toLongLong())
                                                                                         : ordered_json(d));
    }
    // Entered with the cursor on the opening quote. A backslash keeps the next character out of
    // the quote test, so 'It\'s' yields It's; n, t and r become control characters, others stand
    // for themselves. Text that ends before the closing quote fails.
    std::optional<ordered_json> _string(QChar quote) {
        ++_i;
        QString out;
        while (_i < _s.size()) {
            const QChar c = _s[_i++];
            if (c == quote)
                return ordered_json(out.toStdString());
            if (c == QLatin1Char('\\') && _i < _s.size()) {
                const QChar e = _s[_i++];
                if (e == QLatin1Char('n'))
                    out += QLatin1Char('\n');
                else if (e == QLatin1Char('t'))
                    out += QLatin1Char('\t');
                else if (e == QLatin1Char('r'))
                    out += QLatin1Char('\r');
                else
                    out += e;
                continue;
            }
            out += c;
        }
        return std::nullopt;
    }

    QString _s;
    int _i = 0;
};

class NotesWalker {
public:
    explicit NotesWalker(QString language) : _lang(std::move(language)) {}

    // Collects notes depth first, in document order. An object with a key for the language yields
    // that value alone; otherwise its values are walked one after another, so {"tr": "A", "en":
    // "B"} read for "de" gives both A and B.
    void walk(const ordered_json& v, int depth) {
        if (full() || depth > MAX_WALK_DEPTH || v.is_null())
            return;
        if (v.is_object()) {
            const auto own = v.find(_lang.toStdString());
            if (!_lang.isEmpty() && own != v.end()) {
                walk(*own, depth + 1);
                return;
            }
            for (const auto& item : v.items())
                walk(item.value(), depth + 1);
            return;
        }
        if (v.is_array()) {
            for (const ordered_json& item : v)
                walk(item, depth + 1);
            return;
        }
        const QString text = v.is_string() ? QString::fromStdString(v.get<std::string>()) : json_text(v);
        walk_text(text.trimmed(), depth);
    }

    QStringList result() const { return _notes; }

private:
    // walk has already dealt with null, objects, arrays and strings, so this sees plain values
    // such as true or 3.
    static QString json_text(const ordered_json& v) {
        if (v.is_boolean())
            return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
        return QString::fromStdString(v.dump());
    }
    bool full() const { return _notes.size() >= MAX_NOTES; }

    void walk_text(const QString& text, int depth) {
        if (text.isEmpty())
            return;
        // The whole text is tried as a list before it is split, because a list may have line
        // breaks between its items and splitting would tear it apart.
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
            walk_bracketed(text, depth);
            return;
        }
        QString body = text;
        // Also breaks at the two characters backslash and n, which doubly escaped text contains.
        // The longer pair goes first, or its backslash and r would stay in the note.
        body.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
        body.replace(QLatin1String("\\n"), QLatin1String("\n"));
        static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
        for (const QString& raw : body.split(breaks)) {
            if (full())
                return;
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
                walk_bracketed(line, depth);
            else
                add(line);
        }
    }

    // Three tries from strict to loose: JSON, a quoted list literal, then a split at
    // quote-comma-quote. ['It's new', 'Fixed'] fails both parsers, the second at the inner
    // apostrophe; the split leaves one outer quote on either piece, which add strips, giving It's
    // new and Fixed.
    void walk_bracketed(const QString& text, int depth) {
        std::optional<ordered_json> list = parse_peer_json(text.toStdString(), MAX_WALK_DEPTH);
        if (!list || !list->is_array())
            list = ListLiteral(text).parse();
        if (list && list->is_array()) {
            for (const ordered_json& item : *list)
                walk(item, depth + 1);
            return;
        }
        static const QRegularExpression seps(QStringLiteral("['\"]\\s*,\\s*['\"]"));
        for (const QString& piece : text.mid(1, text.size() - 2).trimmed().split(seps)) {
            if (full())
                return;
            add(piece);
        }
    }

    void add(const QString& raw) {
        static const QRegularExpression marker(
            QStringLiteral("^\\s*(?:[-*\\x{2022}\\x{00B7}\\x{2013}\\x{2014}\\x{2713}\\x{2714}\\x{25BA}\\x{25AA}"
                           "\\x{25CF}]+|\\d+[.)])\\s*"));
        QString s = raw.trimmed();
        // Anchored at the start, so one leading marker goes: "- Fixed" and "2) Fixed" both become
        // "Fixed".
        s.remove(marker);
        // Quotes at both ends and trailing commas, in whatever order they wrap the note.
        QString before;
        // Repeats until a pass changes nothing, as one wrapper can hide another: "Fixed", loses
        // its front quote and comma in the first pass and its end quote in the second. A pass can
        // but shorten the text, so the loop ends.
        do {
            before = s;
            s = s.trimmed();
            while (!s.isEmpty() && (s.front() == QLatin1Char('"') || s.front() == QLatin1Char('\'')))
                s.remove(0, 1);
            while (!s.isEmpty() && (s.back() == QLatin1Char('"') || s.back() == QLatin1Char('\'')))
                s.chop(1);
            s = s.trimmed();
            while (s.endsWith(QLatin1Char(',')))
                s.chop(1);
            s = s.trimmed();
        } while (s != before);
        if (!s.isEmpty() && !full())
            _notes << s;
    }

    QString _lang;
    QStringList _notes;
};

QString _http_error_text(const HttpResponse& reply) {
    if (!reply.ok())
        return reply.error_text;
    return QStringLiteral("HTTP %1").arg(reply.status);
}

UpdateCheckResult _failed(const QString& message) { return {UpdateCheckResult::Kind::Failed, nullptr, message}; }

}  // namespace

QStringList parse_release_notes(const ordered_json& raw, const QString& language) {
    // Cuts "tr-TR" to "tr", because the walker compares language keys exactly.
    const QString lang = (language.isEmpty() ? get_current_language() : language).left(2).toLower();
    NotesWalker walker(lang);
    // An exception ends the walk but keeps the notes gathered before it.
    try {
        walker.walk(raw, 0);
    } catch (...) {
    }
    return walker.result();
}

bool to_bool(const ordered_json* value, bool default_value) {
    if (!value || value->is_null())
        return default_value;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0.0;
    // Texts are judged more narrowly than numbers: the number 2 is true, while the text "2"
    // matches neither list and gives the default. An empty text is false, unlike an absent or null
    // value.
    const QString s = (value->is_string() ? QString::fromStdString(value->get<std::string>())
                                          : QString::fromStdString(value->dump()))
                          .trimmed()
                          .toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes") ||
        s == QLatin1String("evet") || s == QLatin1String("on"))
        return true;
    if (s.isEmpty() || s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("no") ||
        s == QLatin1String("hayir") || s == QString::fromUtf8("hayır") || s == QLatin1String("off"))
        return false;
    return default_value;
}

UpdateCheckResult run_update_check(const QString& address, const UpdateCheckOptions& options) {
    try {
        // A blank address, or one holding either text, ends as up to date with no file or network
        // access and no failure to report.
        if (address.trimmed().isEmpty() || address.contains(QLatin1String("iptv_app/releases")) ||
            address.contains(QLatin1String("example.com"), Qt::CaseInsensitive))
            return {UpdateCheckResult::Kind::UpToDate, nullptr, {}};

        std::optional<ordered_json> doc;
        QString local = address;
        local.remove(QStringLiteral("file://"));
        local = local.trimmed();
        const bool is_http = local.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                             local.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        if (!is_http && !QDir::isAbsolutePath(local))
            local = QDir(get_app_dir()).filePath(local);
        if (!is_http && QFileInfo(local).isFile()) {
            doc = read_peer_json_file(local, MAX_MANIFEST_BYTES);
            if (!doc)
                return _failed(QStringLiteral("Güncelleme kontrol hatası: ") +
                               QStringLiteral("manifest file is unreadable or not JSON"));
        } else {
            HttpClient& client = options.client ? *options.client : HttpClient::shared();
            HttpRequest request;
            request.url = address.trimmed().toStdString();
            // The changing second count makes the URL new to caches on the way, and the headers
            // ask them not to answer from their store.
            request.query = {{"_t", std::to_string(QDateTime::currentSecsSinceEpoch())}};
            request.user_agent = std::string(APP_NAME) + "-Updater/" + APP_VERSION;
            request.headers = {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
            request.connect_timeout_ms = options.timeout_ms;
            request.read_timeout_ms = options.timeout_ms;
            // Also a peer that drips its answer: start-up goes on at the time-out.
            request.total_timeout_ms = options.timeout_ms;
            request.max_body_bytes = MAX_MANIFEST_BYTES;
            const HttpResponse reply = client.get(request);
            if (!reply.ok() || reply.status >= 400)
                return _failed(QStringLiteral("Bağlantı hatası: ") + _http_error_text(reply));
            doc = parse_peer_json(reply.body);
            if (!doc)
                return _failed(QStringLiteral("Güncelleme kontrol hatası: ") + QStringLiteral("the answer is not JSON"));
        }
        if (!doc->is_object())
            return _failed(QStringLiteral("Güncelleme kontrol hatası: ") +
                           QStringLiteral("the manifest is not a JSON object"));

        // A JSON number keeps no trailing zero, so 1.10 arrives as "1.1" while the text "1.10"
        // stays whole. Other types leave the version empty, which fails the check.
        const auto v = doc->find("version");
        QString version;
        if (v != doc->end() && v->is_string())
            version = QString::fromStdString(v->get<std::string>()).trimmed();
        else if (v != doc->end() && v->is_number())
            version = QString::fromStdString(v->dump()).trimmed();
        if (version.isEmpty())
            return _failed(QStringLiteral("Sunucudan geçerli bir sürüm bilgisi alınamadı."));

        const QString current =
            options.current_version.isEmpty() ? QString::fromLatin1(APP_VERSION) : options.current_version;
        if (is_version_outdated(current, version))
            return {UpdateCheckResult::Kind::Found, *doc, {}};
        return {UpdateCheckResult::Kind::UpToDate, nullptr, {}};
    } catch (const std::exception& e) {
        return _failed(QStringLiteral("Güncelleme kontrol hatası: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        return _failed(QStringLiteral("Güncelleme kontrol hatası: unknown error"));
    }
}

UpdateCheckThread::UpdateCheckThread(const QString& update_url, QObject* parent)
    : QObject(parent),
      _url(update_url.isEmpty() ? get_update_url() : update_url),
      _limit_ms(UpdateCheckOptions().timeout_ms + CHECK_LIMIT_SLACK_MS) {
    // The lambda holds a copy of the address and not |this|, since the check's thread may outlive
    // this object.
    const QString url = _url;
    _check = [url] { return run_update_check(url); };
}

UpdateCheckThread::UpdateCheckThread(CheckFunction check, QObject* parent)
    : QObject(parent), _check(std::move(check)), _limit_ms(UpdateCheckOptions().timeout_ms + CHECK_LIMIT_SLACK_MS) {}

// Copies the limit so the message names the one this start used, even if set_limit_ms is called
// later. _check is passed on without being moved out, so a further start() still has it.
void UpdateCheckThread::start() {
    const int limit = _limit_ms;
    auto give_up = [this, limit] {
        Q_EMIT check_failed(QStringLiteral("Bağlantı hatası: ") +
                            QStringLiteral("no answer within %1 ms").arg(limit));
    };
    run_in_background_within(this, _limit_ms, _check, [this](UpdateCheckResult result) {
        switch (result.kind) {
        case UpdateCheckResult::Kind::Found:
            Q_EMIT update_found(result.manifest);
            break;
        case UpdateCheckResult::Kind::UpToDate:
            Q_EMIT up_to_date();
            break;
        case UpdateCheckResult::Kind::Failed:
            Q_EMIT check_failed(result.message);
            break;
        }
    }, give_up);
}

}  // namespace orvu
