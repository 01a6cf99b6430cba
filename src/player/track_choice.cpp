/*
 * Helpers for the track menus: matching subtitle tracks to a language by name, delay arithmetic,
 * and the texts and values the menus offer. choose_subtitle_track() turns a language code into
 * keywords, tests each track name for them as whole words and scores the matches. Delays are held
 * in microseconds and stepped in milliseconds. The lists are function-local statics built on first
 * use, so the returned references stay valid while the program runs.
 */
#include "player/track_choice.h"

#include <cmath>

namespace orvu {

// A code without a case of its own becomes its only keyword: "es" gives {"es"}. An empty code
// gives one empty keyword, which track_name_has_keyword() skips, so it matches no track.
QStringList subtitle_language_keywords(const QString& language) {
    const QString code = language.trimmed().toLower();
    if (code == QLatin1String("tr"))
        return {QStringLiteral("turkish"), QString::fromUtf8("türkçe"), QStringLiteral("turkce"), QStringLiteral("tur"),
                QStringLiteral("tr")};
    if (code == QLatin1String("en")) return {QStringLiteral("english"), QStringLiteral("eng"), QStringLiteral("en")};
    if (code == QLatin1String("de"))
        return {QStringLiteral("german"), QStringLiteral("deutsch"), QStringLiteral("ger"), QStringLiteral("de")};
    if (code == QLatin1String("fr"))
        return {QStringLiteral("french"), QString::fromUtf8("français"), QStringLiteral("francais"),
                QStringLiteral("fre"), QStringLiteral("fra"), QStringLiteral("fr")};
    if (code == QLatin1String("ar"))
        return {QStringLiteral("arabic"), QString::fromUtf8("arapça"), QStringLiteral("arapca"), QStringLiteral("ara"),
                QStringLiteral("ar")};
    if (code == QLatin1String("ru"))
        return {QStringLiteral("russian"), QString::fromUtf8("rusça"), QStringLiteral("rusca"), QStringLiteral("rus"),
                QStringLiteral("ru")};
    return {code};
}

bool track_name_has_keyword(const QString& name, const QStringList& keywords) {
    // Names are cut into words so that short codes match only as whole words: "Track 1 [Eng]"
    // gives "track", "1" and "eng", and the keyword "tr" does not match "track".
    QStringList words;
    QString word;
    for (const QChar c : name.toLower()) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    // A name ending in a letter or digit leaves its last word unstored by the loop.
    if (!word.isEmpty()) words << word;
    for (const QString& k : keywords)
        if (!k.isEmpty() && words.contains(k.toLower())) return true;
    return false;
}

std::optional<int> choose_subtitle_track(const QList<TrackDescription>& tracks, const QString& language) {
    const QStringList keywords = subtitle_language_keywords(language);
    std::optional<int> best;
    int best_score = 0;
    for (const TrackDescription& track : tracks) {
        if (track.id == -1 || !track_name_has_keyword(track.name, keywords)) continue;
        // A forced track scores 1 and any other 2, and only a higher score replaces the best. From
        // "English Forced", "English" and "English SDH" the second is chosen; a forced track wins
        // only when nothing else matches.
        const int score = track.name.toLower().contains(QLatin1String("forced")) ? 1 : 2;
        if (score > best_score) {
            best_score = score;
            best = track.id;
        }
    }
    return best;
}

qint64 stepped_delay_us(qint64 current_us, int change_ms) {
    // A step of 0 means reset to no delay. Otherwise -100 from 250000 gives 150000; widening
    // before the multiplication keeps the product in 64 bits.
    return change_ms == 0 ? 0 : current_us + static_cast<qint64>(change_ms) * 1000;
}

QString delay_text_ms(qint64 delay_us) {
    // Rounding goes towards minus infinity, so 1500 shows as "+1 ms" but -1500 as "-2 ms", and 500
    // as "0 ms".
    const auto ms = static_cast<qint64>(std::floor(static_cast<double>(delay_us) / 1000.0));
    if (ms == 0) return QStringLiteral("0 ms");
    return (ms > 0 ? QStringLiteral("+") : QString()) + QString::number(ms) + QStringLiteral(" ms");
}

// The 'g' format drops trailing zeros: 1.0 gives "1x Hız" and 1.25 gives "1.25x Hız".
QString speed_entry_label(double rate) { return QString::number(rate, 'g', 6) + QString::fromUtf8("x Hız"); }

// Whole rates get a ".0", so 2.0 reads "2.0" while 0.75 is left alone, as are exponent forms.
QString speed_osd_value(double rate) {
    QString text = QString::number(rate, 'g', 6);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

const std::vector<StepEntry>& subtitle_delay_steps() {
    static const std::vector<StepEntry> steps{
        {QStringLiteral("-1.0 saniye (-1000 ms)"), -1000}, {QStringLiteral("-0.5 saniye (-500 ms)"), -500},
        {QStringLiteral("-0.2 saniye (-200 ms)"), -200},   {QStringLiteral("-0.1 saniye (-100 ms)"), -100},
        {QString::fromUtf8("Sıfırla (0 ms)"), 0},          {QStringLiteral("+0.1 saniye (+100 ms)"), 100},
        {QStringLiteral("+0.2 saniye (+200 ms)"), 200},    {QStringLiteral("+0.5 saniye (+500 ms)"), 500},
        {QStringLiteral("+1.0 saniye (+1000 ms)"), 1000},
    };
    return steps;
}

const std::vector<StepEntry>& audio_delay_steps() {
    static const std::vector<StepEntry> steps{
        {QStringLiteral("-500 ms"), -500}, {QStringLiteral("-200 ms"), -200}, {QStringLiteral("-100 ms"), -100},
        {QString::fromUtf8("Sıfırla (0 ms)"), 0}, {QStringLiteral("+100 ms"), 100}, {QStringLiteral("+200 ms"), 200},
        {QStringLiteral("+500 ms"), 500},
    };
    return steps;
}

const std::vector<std::pair<int, QString>>& subtitle_quick_sizes() {
    static const std::vector<std::pair<int, QString>> sizes{
        {18, QString::fromUtf8("Küçük (18px)")},
        {24, QStringLiteral("Normal (24px)")},
        {30, QString::fromUtf8("Büyük (30px)")},
        {36, QString::fromUtf8("Çok Büyük (36px)")},
    };
    return sizes;
}

// Values stay in lower case because the menu compares them with a lowered setting; an upper-case
// one would never be ticked.
const std::vector<std::pair<QString, QString>>& subtitle_quick_colors() {
    static const std::vector<std::pair<QString, QString>> colors{
        {QStringLiteral("#ffffff"), QStringLiteral("Beyaz")},
        {QStringLiteral("#facc15"), QString::fromUtf8("Sarı")},
        {QStringLiteral("#f1f5f9"), QString::fromUtf8("Camgöbeği")},
        {QStringLiteral("#4ade80"), QString::fromUtf8("Yeşil")},
    };
    return colors;
}

// The first of each pair is the key stored in the settings, the second the label; "default" is
// also what the menu assumes when nothing is stored.
const std::vector<std::pair<QString, QString>>& aspect_entries() {
    static const std::vector<std::pair<QString, QString>> entries{
        {QStringLiteral("default"), QStringLiteral("Otomatik (Kaynak)")},
        {QStringLiteral("16:9"), QString::fromUtf8("16:9 Geniş Ekran")},
        {QStringLiteral("4:3"), QStringLiteral("4:3 Klasik")},
        {QStringLiteral("21:9"), QStringLiteral("21:9 Sinematik")},
        {QStringLiteral("16:10"), QString::fromUtf8("16:10 Monitör")},
        {QStringLiteral("fill"), QString::fromUtf8("Ekranı Doldur (Tam Boyut)")},
    };
    return entries;
}

// Neighbouring rates must stay more than 0.1 apart, or the speed menu's 0.05 tolerance could tick
// two at once.
const std::vector<double>& speed_entries() {
    static const std::vector<double> rates{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    return rates;
}

}  // namespace orvu
