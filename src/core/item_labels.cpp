// Episode labels and live channel names.
#include "core/episode_label.h"

#include "core/item_text.h"

#include <QRegularExpression>

namespace orvu {

namespace {

// Case-insensitive patterns treat I, i, ı and İ as one letter, as Turkish
// titles need ("KUZEY YILDIZI" against "Kuzey Yıldızı").
const QString kIClass = QStringLiteral("[Iiıİ]");

bool is_i_letter(QChar c) {
    const ushort u = c.unicode();
    return u == 'I' || u == 'i' || u == 0x0131 || u == 0x0130;
}

// |text| as a literal pattern, with the four i letters matching each other.
QString literal_pattern(const QString& text) {
    QString out;
    // Start of the text not yet copied. The stretches between i letters are escaped, so a "." or
    // "(" in a title stays literal; "Yıldız" becomes Y[Iiıİ]ld[Iiıİ]z.
    int run = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!is_i_letter(text[i])) continue;
        out += QRegularExpression::escape(text.mid(run, i - run));
        out += kIClass;
        run = i + 1;
    }
    out += QRegularExpression::escape(text.mid(run));
    return out;
}

QRegularExpression ci(const QString& pattern) {
    // The Unicode option makes \b treat letters beyond ASCII as word characters; without it an "ö"
    // or "ş" would count as a word edge and a pattern could match inside a Turkish word.
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
}

QString remove_trim(const QString& text, const QRegularExpression& re) {
    QString s = text;
    s.remove(re);
    return s.trimmed();
}

const QString kBolum = QStringLiteral("B[oö]l[uü]m");

// Removes the matches of |re| whose first capture is |num|, then trims.
QString remove_numbered_trim(const QString& text, const QRegularExpression& re, const QString& num) {
    QString out;
    int last = 0;
    bool removed = false;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Compares texts, not values: with num "5" a title's "05. Bölüm" is kept here and falls to
        // re_any_episode later in clean().
        if (m.capturedRef(1) != num) continue;
        out += text.midRef(last, m.capturedStart() - last);
        last = m.capturedEnd();
        removed = true;
    }
    if (!removed) return text.trimmed();
    out += text.midRef(last);
    return out.trimmed();
}

}  // namespace

// Compiles the series pattern once, so one cleaner can serve many episodes. A blank name leaves
// _has_series false and clean() skips that step.
EpisodeLabelCleaner::EpisodeLabelCleaner(const QString& series_name) {
    const QString series = series_name.trimmed();
    _has_series = !series.isEmpty();
    if (_has_series) {
        _series = ci(literal_pattern(series));
        _series.optimize();
    }
}

// Cuts away what the label already says and keeps the rest as the title. For series "KUZEY
// YILDIZI", number "5" and "Kuzey Yıldızı S01E05 - 5. Bölüm - Fırtına", the text shrinks to
// "S01E05 - 5. Bölüm - Fırtına", "- 5. Bölüm - Fırtına", "-  - Fırtına" and "Fırtına"; the label
// is "5. Bölüm — Fırtına".
EpisodeLabel EpisodeLabelCleaner::clean(const QString& episode_num, const QString& raw_title) const {
    static const QRegularExpression re_code = ci(QStringLiteral("\\bS\\d{1,2}\\s*E\\d{1,3}\\b"));
    static const QRegularExpression re_season_a = ci(QStringLiteral("\\b\\d{1,2}\\.\\s*Sezon\\b"));
    static const QRegularExpression re_season_b = ci(QStringLiteral("\\bSezon\\s*\\d{1,2}\\b"));
    static const QRegularExpression re_any_episode = ci(QStringLiteral("\\b\\d+\\.?\\s*") + kBolum + "\\b");
    static const QRegularExpression re_lead = ci(QStringLiteral("^[—\\-\\:\\._\\|\\s]+"));
    static const QRegularExpression re_trail = ci(QStringLiteral("[—\\-\\:\\._\\|\\s]+$"));
    static const QRegularExpression re_spaces = ci(QStringLiteral("\\s{2,}"));
    // The episode's own number, in its four spellings; the digits found are
    // compared with the number (a digit run at a word boundary is whole, so
    // this removes exactly what the number written into the pattern would).
    static const QRegularExpression re_num_bolum = ci(QStringLiteral("\\b(\\d+)\\.?\\s*") + kBolum + QStringLiteral("\\b"));
    static const QRegularExpression re_bolum_num = ci(QStringLiteral("\\b") + kBolum + QStringLiteral("\\s*(\\d+)\\b"));
    static const QRegularExpression re_episode_num =
        ci(QStringLiteral("\\bEp") + kIClass + QStringLiteral("sode\\s*(\\d+)\\b"));
    static const QRegularExpression re_ep_num = ci(QStringLiteral("\\bEp\\.?\\s*(\\d+)\\b"));

    const QString num = episode_num.trimmed();
    QString t = raw_title.trimmed();

    // The series name goes first, while it is whole: a name that itself holds "2. Sezon" would no
    // longer match after the season patterns had cut it.
    if (_has_series) t = remove_trim(t, _series);

    t = remove_trim(t, re_code);
    // Must run before re_season_b. In "2. Sezon 5. Bölüm" the other order would take "Sezon 5" and
    // leave "2. . Bölüm", which the episode patterns cannot match.
    t = remove_trim(t, re_season_a);
    t = remove_trim(t, re_season_b);

    if (all_ascii_digits(num)) {
        t = remove_numbered_trim(t, re_num_bolum, num);
        t = remove_numbered_trim(t, re_bolum_num, num);
        t = remove_numbered_trim(t, re_episode_num, num);
        t = remove_numbered_trim(t, re_ep_num, num);
    } else if (!num.isEmpty()) {
        // A number that is not plain digits (rare): its own patterns.
        const QString n = literal_pattern(num);
        t = remove_trim(t, ci(QStringLiteral("\\b") + n + QStringLiteral("\\.?\\s*") + kBolum + QStringLiteral("\\b")));
        t = remove_trim(t, ci(QStringLiteral("\\b") + kBolum + QStringLiteral("\\s*") + n + QStringLiteral("\\b")));
        t = remove_trim(t, ci(QStringLiteral("\\bEp") + kIClass + QStringLiteral("sode\\s*") + n + QStringLiteral("\\b")));
        t = remove_trim(t, ci(QStringLiteral("\\bEp\\.?\\s*") + n + QStringLiteral("\\b")));
    }
    // Also drops a differing number, so "7. Bölüm" in the title of episode 5 does not contradict
    // the label.
    t = remove_trim(t, re_any_episode);

    // Runs after the removals because they leave separators behind at the ends; separators inside
    // the title stay.
    t.remove(re_lead);
    t.remove(re_trail);
    t.replace(re_spaces, QStringLiteral(" "));

    bool digits_only = !t.isEmpty();
    for (QChar c : t) digits_only = digits_only && c.isDigit();
    const QString low = t.toLower();
    // A bare number or the bare word for an episode adds nothing to the number part, so it counts
    // as no title.
    if (t.isEmpty() || digits_only || low == QStringLiteral("bölüm") || low == QLatin1String("bolum") ||
        low == QLatin1String("episode") || low == QLatin1String("ep"))
        t.clear();

    const QString number_part = num.isEmpty() ? QStringLiteral("Bölüm") : num + QStringLiteral(". Bölüm");
    if (!t.isEmpty()) return {number_part + QStringLiteral(" — ") + t, t};
    return {number_part, QString()};
}

// Builds a cleaner, and so compiles the series pattern, on each call; for a whole list, keep one
// EpisodeLabelCleaner. The season number has no effect.
EpisodeLabel _clean_episode_label(const QString& series_name, const ordered_json& /*season_num*/,
                                  const ordered_json& episode_num, const QString& raw_title) {
    return EpisodeLabelCleaner(series_name).clean(_value_text(episode_num), raw_title);
}

ChannelNameParts parse_channel_name(const QString& name) {
    static const QRegularExpression re_tag(QStringLiteral("^([A-Za-z]{2,4})\\s*[:\\|\\-]\\s*(.+)$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    ChannelNameParts p;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        p.quality_label = QStringLiteral("FHD • 1080P");
        return p;
    }
    // "TR: TRT 1 HD" gives tag "TR" and name "TRT 1 HD". "TRT 1" has no separator and "TR:" has
    // nothing after it, so both stay whole as the name, without a tag.
    const QRegularExpressionMatch m = re_tag.match(trimmed);
    if (m.hasMatch()) {
        p.country_tag = m.captured(1).toUpper();
        p.clean_name = m.captured(2).trimmed();
    } else {
        p.clean_name = trimmed;
    }
    p.flag_label = p.country_tag;

    // A quality marker counts only as a whole word ("Towne - Runolfsdottir TV"
    // holds no "SD"); a line count only as a whole number ("720p" is one,
    // "17200" is not).
    static const auto word = [](const char* alternatives) {
        // Unlike \b, these edges let an underscore end a word, so "TRT_HD" counts as HD. The group
        // applies both edges to each alternative.
        return QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}])(?:%1)(?![\\p{L}\\p{N}])").arg(QLatin1String(alternatives)),
                                  QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    };
    static const QRegularExpression uhd = word("4K|UHD");
    static const QRegularExpression fhd = word("FHD|1080[PI]?");
    static const QRegularExpression hd = word("HD|720[PI]?");
    static const QRegularExpression sd = word("SD");
    // Tested from the highest quality down, so "HD 4K" gets the 4K label. The search covers the
    // full name, tag included; a name without a marker gets the FHD default.
    if (uhd.match(name).hasMatch())
        p.quality_label = QStringLiteral("4K • UHD");
    else if (fhd.match(name).hasMatch())
        p.quality_label = QStringLiteral("FHD • 1080P");
    else if (hd.match(name).hasMatch())
        p.quality_label = QStringLiteral("HD • 720P");
    else if (sd.match(name).hasMatch())
        p.quality_label = QStringLiteral("SD");
    else
        p.quality_label = QStringLiteral("FHD • 1080P");
    return p;
}

ChannelNameParts parse_channel_name(const ordered_json& name) {
    return parse_channel_name(_value_text(name));
}

}  // namespace orvu
