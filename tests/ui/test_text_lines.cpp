// Line breaking and eliding of painted titles on a fixed measure: every
// grapheme cluster (a letter with its marks, an emoji) is 10 px wide, so the
// cases read in characters. The same rules on a real font: test_card_art.
#include "ui/text_lines.h"

#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Counts what a reader sees as characters. toNextBoundary moves on from position 0 and returns -1
// past the end, so an empty string counts 0, and a surrogate pair or a letter with its combining
// mark counts 1.
int clusters(const QString& s) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    int n = 0;
    while (f.toNextBoundary() > 0) ++n;
    return n;
}

// Widths simply add up, so a width w holds floor(w / 10) clusters and the ellipsis takes one of
// them: 100 px is ten letters, or nine letters and the ellipsis.
const TextMeasure ten_per_cluster = [](const QString& s) { return 10.0 * clusters(s); };

const QString dots = QString(QChar(ELLIPSIS));

// An empty expected list means no lines at all, which is not the same as one empty line. The text
// in what is printed when the row fails.
struct WrapCase {
    const char* what;
    QString text;
    double width;
    int limit;
    QStringList expected;
};

}  // namespace

// In the row "two lines, the second cut", 110 px hold 11 clusters. "alpha beta" takes 10 and "
// gamma" would make 16, so the line breaks there. The rest has 19 clusters, so its first 10 stay
// and the ellipsis fills the eleventh.
TEST(TextLines, WrapTable) {
    const QString idot = QStringLiteral("I\u0307");  // İ as I and a combining dot: one character
    // Five of these need 50 px where the row allows 40, so three and the ellipsis remain. A cut
    // counted in UTF-16 units could leave half a surrogate pair.
    const QString film = QString::fromUtf8("\xF0\x9F\x8E\xAC");  // 🎬, two UTF-16 units
    const std::vector<WrapCase> cases = {
        {"fits on one line", QStringLiteral("Kısa ad"), 100, 2, {QStringLiteral("Kısa ad")}},
        {"one long word: one cut line", QStringLiteral("Supercalifragilistic"), 100, 2,
         {QStringLiteral("Supercali") + dots}},
        {"one long word on a single line", QStringLiteral("Supercalifragilistic"), 100, 1,
         {QStringLiteral("Supercali") + dots}},
        {"two full lines: nothing cut", QStringLiteral("alpha beta gamma delta"), 110, 2,
         {QStringLiteral("alpha beta"), QStringLiteral("gamma delta")}},
        {"two lines, the second cut", QStringLiteral("alpha beta gamma delta epsilon"), 110, 2,
         {QStringLiteral("alpha beta"), QStringLiteral("gamma delt") + dots}},
        {"a long first word cut, the rest below", QStringLiteral("Supercalifragilistic ab cd"), 100, 2,
         {QStringLiteral("Supercali") + dots, QStringLiteral("ab cd")}},
        {"a long word as the last line", QStringLiteral("ab Supercalifragilistic"), 100, 2,
         {QStringLiteral("ab"), QStringLiteral("Supercali") + dots}},
        {"one line left: the rest cut into it", QStringLiteral("alpha beta gamma"), 110, 1,
         {QStringLiteral("alpha beta") + dots}},
        {"Turkish letters", QStringLiteral("Çılgın Şehirde İğneli Yolculuk Öyküsü"), 120, 2,
         {QStringLiteral("Çılgın"), QStringLiteral("Şehirde İğn") + dots}},
        {"a letter with its combining mark stays whole", idot + idot + idot + idot, 30, 2, {idot + idot + dots}},
        {"emoji are never split", film + film + film + film + film + QStringLiteral(" Film"), 40, 2,
         {film + film + film + dots, QStringLiteral("Film")}},
        {"emoji beside text", film + QStringLiteral(" Sinema Gecesi"), 90, 2,
         {film + QStringLiteral(" Sinema"), QStringLiteral("Gecesi")}},
        {"blanks and line breaks are one space", QStringLiteral("  a\n\nb \t c  "), 100, 2, {QStringLiteral("a b c")}},
        {"no blank before the ellipsis", QStringLiteral("abcd efghijklmnop"), 60, 1, {QStringLiteral("abcd") + dots}},
        {"blank text", QStringLiteral(" \n "), 100, 2, {}},
        {"no room at all", QStringLiteral("abc"), 0.5, 2, {}},
        {"not even the ellipsis fits", QStringLiteral("abc"), 5, 2, {}},
        {"only the ellipsis fits", QStringLiteral("abc"), 15, 2, {dots}},
        {"no lines asked for", QStringLiteral("abc"), 100, 0, {}},
        {"the text's own ellipsis is kept", QStringLiteral("Devam") + dots, 100, 2, {QStringLiteral("Devam") + dots}},
    };
    for (const WrapCase& c : cases) {
        EXPECT_EQ(wrap_and_elide(c.text, c.width, c.limit, ten_per_cluster), c.expected) << c.what;
    }
}

TEST(TextLines, EveryLineFitsAndEveryCutLineEndsInTheEllipsis) {
    const QStringList texts = {
        QStringLiteral("Yüzüklerin Efendisi: Kralın Dönüşü"),
        QStringLiteral("TRT 1 HD Yedek Yayın Akışı Tam Ekran"),
        QStringLiteral("Antidisestablishmentarianism"),
        QStringLiteral("a b c d e f g h i j k l m n o p"),
        QString::fromUtf8("\xF0\x9F\x93\xBA Canlı Spor \xE2\x9A\xBD Maç Özetleri"),
    };
    for (const QString& text : texts) {
        // Wrapping collapses runs of blanks, so the lines are compared with the text in that same
        // form.
        const QString joined = text.simplified();
        // Starts at 10 so that the ellipsis always has room. The step of 7 also gives widths
        // between whole clusters: 17 px still holds just one.
        for (double width = 10; width <= 400; width += 7) {
            for (int limit = 1; limit <= 3; ++limit) {
                const QStringList lines = wrap_and_elide(text, width, limit, ten_per_cluster);
                ASSERT_LE(lines.size(), limit);
                QString shown;
                for (const QString& line : lines) {
                    EXPECT_LE(ten_per_cluster(line), width) << line.toStdString() << " @" << width;
                    EXPECT_FALSE(line.isEmpty());
                    // Puts back the one space that each line break took out.
                    shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + line;
                }
                // Whatever is not shown whole is marked as cut.
                if (shown != joined && !lines.isEmpty()) {
                    // The mark may be on any line, not just the last: an over-long first word is
                    // cut while the rest goes below it.
                    bool marked = false;
                    for (const QString& line : lines) marked = marked || line.endsWith(dots);
                    EXPECT_TRUE(marked) << text.toStdString() << " @" << width << " x" << limit;
                }
            }
        }
    }
}

TEST(TextLines, ElideRight) {
    EXPECT_EQ(elide_right(QStringLiteral("abc"), 30, ten_per_cluster), QStringLiteral("abc"));
    EXPECT_EQ(elide_right(QStringLiteral("abcd"), 30, ten_per_cluster), QStringLiteral("ab") + dots);
    // 40 px leave 30 for text, which is "ab " with its blank; the blank is dropped, so the result
    // is narrower than the limit.
    EXPECT_EQ(elide_right(QStringLiteral("ab cd"), 40, ten_per_cluster), QStringLiteral("ab") + dots);
    EXPECT_EQ(elide_right(QStringLiteral("abcd"), 10, ten_per_cluster), dots);
    EXPECT_EQ(elide_right(QStringLiteral("abcd"), 9, ten_per_cluster), QString());
    // A measure that is not quite monotonic (kerning) still gives a start that fits.
    const TextMeasure kerned = [](const QString& s) { return 10.0 * s.size() - (s.contains(QStringLiteral("AV")) ? 6 : 0); };
    // "xAVx" with the ellipsis measures 50 - 6 = 44 and would fit in 45. The checks ask for a cut
    // that fits, not for the longest one.
    const QString cut = elide_right(QStringLiteral("xAVxxxxx"), 45, kerned);
    EXPECT_LE(kerned(cut), 45);
    EXPECT_TRUE(cut.endsWith(dots));
}

// Whole lines of the second argument's height that go into the first, held between one and the
// third argument: 48 / 17 gives 2, and 200 / 17 gives 11, capped at 3.
TEST(TextLines, LinesThatFit) {
    EXPECT_EQ(lines_that_fit(48, 17, 2), 2);  // the poster's box at 96 dpi
    EXPECT_EQ(lines_that_fit(48, 25, 2), 1);  // texts grown past the box: one line, cut
    EXPECT_EQ(lines_that_fit(34, 17, 2), 2);  // exactly two
    EXPECT_EQ(lines_that_fit(10, 17, 2), 1);  // never none
    EXPECT_EQ(lines_that_fit(200, 17, 3), 3);
    // A line height of zero cannot be divided by; the answer falls back to one line.
    EXPECT_EQ(lines_that_fit(48, 0, 2), 1);
    // A limit of zero wins over the minimum of one.
    EXPECT_EQ(lines_that_fit(48, 17, 0), 0);
}
