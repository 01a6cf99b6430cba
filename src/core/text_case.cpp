#include "core/text_case.h"

#include "core/i18n.h"

namespace orvu {

namespace {

constexpr char16_t kDottedCapitalI = 0x0130;  // İ
constexpr char16_t kDotlessSmallI = 0x0131;   // ı
constexpr char16_t kCombiningDot = 0x0307;    // the dot above, as lower-casing İ leaves it

}  // namespace

QString display_upper(const QString& text, const QString& language) {
    if (language != QLatin1String("tr")) return text.toUpper();
    QString s = text;
    for (QChar& c : s)
        if (c == QLatin1Char('i')) c = QChar(kDottedCapitalI);
    // ı upper-cases to I in the default mapping too.
    return s.toUpper();
}

QString display_upper(const QString& text) { return display_upper(text, get_current_language()); }

QString fold_case(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (c == QChar(kDottedCapitalI) || c == QChar(kDotlessSmallI)) {
            s.append(QLatin1Char('i'));
        } else if (c == QChar(kCombiningDot) && !s.isEmpty() && (s.back() == QLatin1Char('i') || s.back() == QLatin1Char('I'))) {
            continue;  // "i" + dot above, written decomposed: the dot adds nothing to an i
        } else {
            s.append(c);
        }
    }
    return s.toCaseFolded();
}

}  // namespace orvu
