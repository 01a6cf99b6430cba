// Line breaking and eliding of painted titles, plots and labels on a real
// font. The tables use DejaVu Sans Mono, where every letter (and the
// ellipsis) is one width, so the cases read in characters; the rules on a
// proportional font are in test_card_art.
#include "ui/text_fit.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include <cmath>

using namespace orvu;

namespace {

QFont mono() {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(10);
    return f;
}

// The width of |n| letters of the mono font.
double letters(double n) { return std::ceil(n * QFontMetricsF(mono()).horizontalAdvance(QLatin1Char('x')) + 1e-6); }

double advance(const QString& s) { return QFontMetricsF(mono()).horizontalAdvance(s); }

const QString dots = QString(QChar(ELLIPSIS));

// Positions after each grapheme cluster of |s|.
QVector<int> cluster_ends(const QString& s) {
    QVector<int> ends;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    while (f.toNextBoundary() > 0) ends << f.position();
    return ends;
}

struct WrapCase {
    const char* what;
    QString text;
    double width;  // in letters
    int limit;
    QStringList expected;
};

}  // namespace

TEST(TextLines, WrapTable) {
    ASSERT_EQ(advance(dots), advance(QStringLiteral("x")));  // the font the table is written for
    const QString idot = QStringLiteral("I\u0307");          // İ as I and a combining dot: one character
    const std::vector<WrapCase> cases = {
        {"fits on one line", QStringLiteral("Kısa ad"), 10, 2, {QStringLiteral("Kısa ad")}},
        {"one long word: broken where the line ends, the last line cut", QStringLiteral("Supercalifragilistic"), 9, 2,
         {QStringLiteral("Supercali"), QStringLiteral("fragilis") + dots}},
        {"one long word on exactly two lines: nothing cut", QStringLiteral("Supercalifragilistic"), 10, 2,
         {QStringLiteral("Supercalif"), QStringLiteral("ragilistic")}},
        {"one long word on a single line", QStringLiteral("Supercalifragilistic"), 10, 1,
         {QStringLiteral("Supercali") + dots}},
        {"two full lines: nothing cut", QStringLiteral("alpha beta gamma delta"), 11, 2,
         {QStringLiteral("alpha beta"), QStringLiteral("gamma delta")}},
        {"two lines, the second cut", QStringLiteral("alpha beta gamma delta epsilon"), 11, 2,
         {QStringLiteral("alpha beta"), QStringLiteral("gamma delt") + dots}},
        {"a long first word broken, the rest after it", QStringLiteral("Supercalifragilistic ab cd"), 10, 3,
         {QStringLiteral("Supercalif"), QStringLiteral("ragilistic"), QStringLiteral("ab cd")}},
        {"a long word as the last line", QStringLiteral("ab Supercalifragilistic"), 10, 2,
         {QStringLiteral("ab"), QStringLiteral("Supercali") + dots}},
        {"one line left: the rest cut into it", QStringLiteral("alpha beta gamma"), 11, 1,
         {QStringLiteral("alpha beta") + dots}},
        {"Turkish letters", QStringLiteral("Çılgın Şehirde İğneli Yolculuk Öyküsü"), 12, 2,
         {QStringLiteral("Çılgın"), QStringLiteral("Şehirde İğn") + dots}},
        {"a letter with its combining mark stays whole when cut", idot + idot + idot + idot, 3, 1,
         {idot + idot + dots}},
        {"a letter with its combining mark stays whole when broken", idot + idot + idot + idot, 3, 2,
         {idot + idot + idot, idot}},
        {"blanks and line breaks are one space", QStringLiteral("  a\n\nb \t c  "), 10, 2, {QStringLiteral("a b c")}},
        {"no blank before the ellipsis", QStringLiteral("abcd efghijklmnop"), 6, 1, {QStringLiteral("abcd") + dots}},
        {"blank text", QStringLiteral(" \n "), 10, 2, {}},
        {"no room at all", QStringLiteral("abc"), 0.05, 2, {}},
        {"not even the ellipsis fits", QStringLiteral("abc"), 0.5, 2, {}},
        {"only the ellipsis fits", QStringLiteral("abc"), 1.5, 1, {dots}},
        {"one letter a line, the second only the ellipsis", QStringLiteral("abc"), 1.5, 2, {QStringLiteral("a"), dots}},
        {"no lines asked for", QStringLiteral("abc"), 10, 0, {}},
        {"the text's own ellipsis is kept", QStringLiteral("Devam") + dots, 10, 2, {QStringLiteral("Devam") + dots}},
    };
    for (const WrapCase& c : cases) {
        const double width = c.width < 1 ? c.width * advance(QStringLiteral("x")) : letters(c.width);
        EXPECT_EQ(fit_lines(c.text, mono(), width, c.limit), c.expected) << c.what;
    }
}

// A text without blanks (an address, a run of letters) is broken where each
// line ends instead of standing cut on one line.
TEST(TextLines, SpacelessTextWraps) {
    const QString run = QString(59, QLatin1Char('a'));
    const FittedText fit = fit_text(run, mono(), letters(20), 2);
    ASSERT_EQ(fit.lines.size(), 2);
    EXPECT_EQ(fit.lines[0], run.left(20));
    EXPECT_EQ(fit.lines[1], run.mid(20, 19) + dots);
    EXPECT_TRUE(fit.cut);
    const FittedText three = fit_text(run, mono(), letters(20), 3);
    EXPECT_EQ(three.lines, (QStringList{run.left(20), run.mid(20, 20), run.mid(40)}));
    EXPECT_FALSE(three.cut);

    // An address breaks where it may (after "/", before ":" ...), every line
    // within the width, and shown whole once the lines suffice.
    const QString url = QStringLiteral("http://panel.example.com:8080/movie/kullanici/sifre/123456.mkv");
    const FittedText cut = fit_text(url, mono(), letters(20), 2);
    ASSERT_EQ(cut.lines.size(), 2);
    EXPECT_TRUE(cut.cut);
    EXPECT_TRUE(cut.lines[1].endsWith(dots));
    EXPECT_TRUE(url.startsWith(cut.lines[0] + cut.lines[1].chopped(1)));
    const FittedText whole = fit_text(url, mono(), letters(20), 6);
    EXPECT_GE(whole.lines.size(), 4);
    for (const QString& line : whole.lines) EXPECT_LE(advance(line), letters(20)) << line.toStdString();
    EXPECT_EQ(whole.lines.join(QString()), url);
    EXPECT_FALSE(whole.cut);
}

// Grapheme clusters on the fonts at hand (emoji fall back to whatever font
// draws them): an emoji with a skin-tone modifier, a family joined by ZWJ,
// a flag and letters with combining accents are never split by a break or
// a cut, at any width.
TEST(TextLines, GraphemeClustersStayWhole) {
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");  // 👍🏽
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7");  // 🇹🇷
    const QString accents = QStringLiteral("e\u0301a\u0300o\u0302u\u0308");       // éàôü, decomposed
    const QStringList texts = {thumbs.repeated(12), family.repeated(6) + flag, accents.repeated(6),
                               thumbs + accents + flag + QStringLiteral(" ") + accents + family};
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setPixelSize(14);
    for (const QString& text : texts) {
        const QVector<int> ends = cluster_ends(text);
        for (double width = 12; width <= 200; width += 9) {
            for (int limit = 1; limit <= 3; ++limit) {
                const FittedText fit = fit_text(text, sans, width, limit);
                int at = 0;  // where the next line starts in |text| (no blanks inside these runs but one)
                for (const QString& raw : fit.lines) {
                    const QString line = raw.endsWith(dots) ? raw.chopped(1) : raw;
                    while (at < text.size() && text.at(at) == QLatin1Char(' ')) ++at;
                    ASSERT_EQ(text.mid(at, line.size()), line) << "@" << width << " x" << limit;
                    at += line.size();
                    EXPECT_TRUE(at == 0 || at == text.size() || ends.contains(at)) << "split inside a cluster @" << width;
                }
            }
        }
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
    const auto letters_only = [](QString s) { return s.remove(QLatin1Char(' ')).remove(QChar(ELLIPSIS)); };
    for (const QString& text : texts) {
        const QString joined = letters_only(text);
        for (double width = 10; width <= 400; width += 7) {
            for (int limit = 1; limit <= 3; ++limit) {
                const FittedText fit = fit_text(text, mono(), width, limit);
                ASSERT_LE(fit.lines.size(), limit);
                QString shown;
                for (const QString& line : fit.lines) {
                    EXPECT_LE(advance(line), std::floor(width) + 1e-6) << line.toStdString() << " @" << width;
                    EXPECT_FALSE(line.isEmpty());
                    shown += line;
                }
                // Whatever is not shown whole is marked as cut, on the last line.
                if (letters_only(shown) != joined && !fit.lines.isEmpty()) {
                    EXPECT_TRUE(fit.cut);
                    EXPECT_TRUE(fit.lines.last().endsWith(dots)) << text.toStdString() << " @" << width << " x" << limit;
                }
            }
        }
    }
}

TEST(TextLines, ElideRight) {
    const double x = advance(QStringLiteral("x"));
    EXPECT_EQ(elide_line(QStringLiteral("abc"), mono(), letters(3)), QStringLiteral("abc"));
    EXPECT_EQ(elide_line(QStringLiteral("abcd"), mono(), letters(3)), QStringLiteral("ab") + dots);
    EXPECT_EQ(elide_line(QStringLiteral("ab cd"), mono(), letters(4)), QStringLiteral("ab") + dots);
    EXPECT_EQ(elide_line(QStringLiteral("abcd"), mono(), letters(1)), dots);
    EXPECT_EQ(elide_line(QStringLiteral("abcd"), mono(), 0.9 * x), QString());
    // A kerned pair on a proportional font still gives a start that fits.
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setPixelSize(20);
    const QFontMetricsF fm(sans);
    const double w = fm.horizontalAdvance(QStringLiteral("xAVx")) + 1;
    const QString cut = elide_line(QStringLiteral("xAVxxxxx"), sans, w);
    EXPECT_LE(fm.horizontalAdvance(cut), w);
    EXPECT_TRUE(cut.endsWith(dots));
}

TEST(TextLines, CutAtAWordEnd) {
    // The plot's cut: the last line keeps whole words before its "…".
    const QString text = QStringLiteral("word word word word word");
    EXPECT_EQ(fit_lines(text, mono(), letters(9), 1, TextCut::AtWordEnd), QStringList{QStringLiteral("word") + dots});
    EXPECT_EQ(fit_lines(text, mono(), letters(9), 1, TextCut::Anywhere), QStringList{QStringLiteral("word wor") + dots});
    // One word alone on the line loses letters.
    EXPECT_EQ(fit_lines(QStringLiteral("abcdefgh abcdefgh"), mono(), letters(8), 1, TextCut::AtWordEnd),
              QStringList{QStringLiteral("abcdefg") + dots});
}

TEST(TextLines, LongTextsAreBounded) {
    // A megabyte without blanks costs what its first lines show.
    const QString huge(1 << 20, QLatin1Char('a'));
    const FittedText fit = fit_text(huge, mono(), letters(30), 2);
    ASSERT_EQ(fit.lines.size(), 2);
    EXPECT_TRUE(fit.cut);
    EXPECT_TRUE(fit.lines[1].endsWith(dots));
}

TEST(TextLines, LinesThatFit) {
    EXPECT_EQ(lines_that_fit(48, 17, 2), 2);  // the poster's box at 96 dpi
    EXPECT_EQ(lines_that_fit(48, 25, 2), 1);  // texts grown past the box: one line, cut
    EXPECT_EQ(lines_that_fit(34, 17, 2), 2);  // exactly two
    EXPECT_EQ(lines_that_fit(10, 17, 2), 1);  // never none
    EXPECT_EQ(lines_that_fit(200, 17, 3), 3);
    EXPECT_EQ(lines_that_fit(48, 0, 2), 1);
    EXPECT_EQ(lines_that_fit(48, 17, 0), 0);
}
