// Plot eliding (fonts, widths, the cut rich text, the label) and the small
// drawing helpers shared by the windows.
#include "ui/hero_widgets.h"
#include "ui/widget_helpers.h"
#include "support/wait_until.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// ---- plot eliding -----------------------------------------------------------

TEST(ElidePlot, MeasureFontAndWidth) {
    // The font: the label's own, read through the plot's look as the label
    // reads it (no web font names, no size of its own).
    QFont small;
    small.setPointSizeF(8);
    EXPECT_EQ(plot_drawn_font(small).pointSizeF(), 8);
    EXPECT_EQ(plot_drawn_font(small).family(), small.family());
    QFont px;
    px.setPixelSize(6);
    EXPECT_EQ(plot_drawn_font(px).pixelSize(), 6);
    QFont big;
    big.setPointSizeF(11);
    EXPECT_EQ(plot_drawn_font(big).pointSizeF(), 11);

    // The width: the drawn text box once shown, at most the maximum width;
    // before that the maximum width when it is a real one, else 900.
    QLabel hidden;
    hidden.setMaximumWidth(16777215);
    EXPECT_EQ(plot_drawn_width(&hidden), 900);
    hidden.setMaximumWidth(300);
    EXPECT_EQ(plot_drawn_width(&hidden), 300);
    hidden.setMaximumWidth(0);
    EXPECT_EQ(plot_drawn_width(&hidden), 900);
    EXPECT_EQ(plot_drawn_width(nullptr), 900);
    QLabel shown;
    shown.setMaximumWidth(16777215);
    shown.resize(420, 40);
    shown.show();
    EXPECT_EQ(plot_drawn_width(&shown), 420);
    shown.setMargin(5);
    EXPECT_EQ(plot_drawn_width(&shown), 410);
    shown.setMargin(0);
    shown.setMaximumWidth(300);
    EXPECT_EQ(plot_drawn_width(&shown), 300);
}

namespace {

QString wrap(const QString& inner) {
    return QStringLiteral("<div style='line-height: 160%; font-size: 14.5px; color: #cbd5e1; font-weight: 400;'>") +
           inner + QStringLiteral("</div>");
}

}  // namespace

TEST(ElidePlot, FillsLinesGreedilyAndCutsWithDots) {
    QFont f;
    f.setPixelSize(14);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(QStringLiteral("word word")) + 1;  // two words fit, three do not
    EXPECT_EQ(plot_html("word word word word", f, w, 3), wrap("word word<br>word word"));
    const QString cut = plot_html("word word word word word word word", f, w, 3);
    EXPECT_EQ(cut, wrap(Q("word word<br>word word<br>word\u2026"))) << cut.toStdString();
    EXPECT_EQ(plot_html("  \n\t ", f, w, 3), QString());
    EXPECT_EQ(plot_html("a<b & \"c\" 'd'", f, 2000, 3), wrap("a&lt;b &amp; &quot;c&quot; &#x27;d&#x27;"));
    // One over-wide word is broken where the lines end instead of overflowing.
    const int narrow = fm.horizontalAdvance(QStringLiteral("incompre"));
    const QString broken = plot_html("incomprehensibilities x", f, narrow, 2);
    ASSERT_TRUE(broken.startsWith(wrap("").chopped(6)));
    const QStringList lines = broken.mid(broken.indexOf('>') + 1).chopped(6).split(QStringLiteral("<br>"));
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), narrow) << line.toStdString();
    const QString joined = lines.join(QString());
    EXPECT_TRUE(joined.endsWith(QChar(0x2026))) << joined.toStdString();
    EXPECT_TRUE(QStringLiteral("incomprehensibilities x").startsWith(joined.chopped(1))) << joined.toStdString();
}

TEST(ElidePlot, CutSingleWordLosesCharacters) {
    QFont f;
    f.setPixelSize(14);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(QStringLiteral("abcdefgh"));
    const QString html = plot_html("abcdefgh abcdefgh", f, w, 1);
    ASSERT_TRUE(html.contains(QChar(0x2026)));
    const QString line = html.mid(html.indexOf('>') + 1).chopped(6);
    EXPECT_LE(fm.horizontalAdvance(line), w);
    EXPECT_TRUE(line.startsWith(QLatin1String("abc")));
}

namespace {

class PlotLabel : public QLabel {
    Q_OBJECT
public:
    QString full = QStringLiteral("unset");
    Q_INVOKABLE void set_full_plot(const QString& text) { full = text; }
};

}  // namespace

TEST(ElidePlot, LabelGetsTextAndFullPlot) {
    PlotLabel label;
    label.setText("old");
    elide_multiline(&label, "Kısa bir özet.");
    EXPECT_EQ(label.full, Q("Kısa bir özet."));
    EXPECT_EQ(label.text(), wrap(Q("Kısa bir özet.")));
    elide_multiline(&label, "");
    EXPECT_EQ(label.full, Q(""));
    EXPECT_EQ(label.text(), Q(""));
    QLabel plain;
    elide_multiline(&plain, "x y");
    EXPECT_EQ(plain.text(), wrap("x y"));
}

namespace {

// The lines a label's rich text takes when drawn in |font| at |width|: what
// the label's own text layout makes of it.
int drawn_line_count(const QString& html, const QFont& font, int width) {
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font);
    doc.setHtml(html);
    doc.setTextWidth(width);
    doc.size();  // lays the document out
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) n += b.layout()->lineCount();
    return n;
}

}  // namespace

// The plot is broken with the font and the width it is drawn in: the style
// sheet's font (not the one set before it applies) and the label's text box
// (not its maximum width), so the label never breaks a line again and
// leaves a word alone below it; a resize fits it again.
TEST(ElidePlot, LinesAreTheDrawnLabelsLines) {
    const QString plot = Q("Bir kasabada yaşayan genç bir kız, ailesinin yıllardır sakladığı sırrı öğrenince "
                           "hayatı tamamen değişir ve geçmişle yüzleşmek için uzun bir yolculuğa çıkar; "
                           "yol boyunca karşılaştığı insanlar ona kendini yeniden tanımayı öğretir.");
    QWidget host;
    auto* box = new QVBoxLayout(&host);
    box->setContentsMargins(37, 0, 37, 0);
    auto* label = new HoverableHeroPlot(QString(), &host);
    label->setObjectName(QStringLiteral("HeroPlot"));
    label->setWordWrap(true);
    label->setMaximumWidth(920);
    QFont set_font(QStringLiteral("DejaVu Sans"));
    set_font.setPixelSize(15);
    label->setFont(set_font);
    label->setStyleSheet(QStringLiteral("QLabel#HeroPlot { font-size: 16px; }"));
    box->addWidget(label);
    for (const int host_width : {700, 520, 961}) {
        host.resize(host_width, 200);
        host.show();
        ASSERT_TRUE(test::wait_until([&] { return label->width() == std::min(920, host_width - 74); }));
        elide_multiline(label, plot, 3);
        const int width = label->contentsRect().width();
        const QFont drawn = label->font();
        EXPECT_EQ(QFontInfo(drawn).pixelSize(), 16);
        const QString html = label->text();
        const QStringList lines = html.mid(html.indexOf('>') + 1).chopped(6).split(QStringLiteral("<br>"));
        EXPECT_EQ(lines.size(), 3) << host_width;
        const QFontMetrics fm(drawn);
        for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), width) << line.toStdString();
        EXPECT_EQ(drawn_line_count(html, drawn, width), lines.size()) << host_width;
    }
    // Narrowed after the fit: the label fits the plot again in its new width.
    host.resize(400, 200);
    ASSERT_TRUE(test::wait_until([&] { return label->width() == 400 - 74; }));
    EXPECT_EQ(drawn_line_count(label->text(), label->font(), label->contentsRect().width()), 3);
    EXPECT_TRUE(label->text().contains(QChar(0x2026)));
}

// ---- drawing ----------------------------------------------------------------------

TEST(WidgetHelpers, SearchIconIsTransparentSquareWithStroke) {
    const QIcon icon = make_search_icon(QColor("#64748b"), 14);
    ASSERT_FALSE(icon.isNull());
    const QImage img = icon.pixmap(14, 14).toImage();
    EXPECT_EQ(img.size(), QSize(14, 14));
    EXPECT_EQ(qAlpha(img.pixel(0, 13)), 0);                  // corner away from the glass stays clear
    EXPECT_EQ(qAlpha(img.pixel(int(0.42 * 14), int(0.42 * 14))), 0);  // no fill inside the circle
    EXPECT_GT(qAlpha(img.pixel(int(0.42 * 14), 1)), 0);  // the ring's top
}

TEST(WidgetHelpers, SoftShadowReplacesEffect) {
    QWidget w;
    apply_soft_shadow(&w);
    auto* first = qobject_cast<QGraphicsDropShadowEffect*>(w.graphicsEffect());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->blurRadius(), 40);
    EXPECT_EQ(first->offset(), QPointF(0, 14));
    EXPECT_EQ(first->color(), QColor(0, 0, 0, 160));
    apply_soft_shadow(&w, QColor(0, 0, 0, 220), 55, 20, 3);
    auto* second = qobject_cast<QGraphicsDropShadowEffect*>(w.graphicsEffect());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->offset(), QPointF(3, 20));
    EXPECT_EQ(second->blurRadius(), 55);
}

#include "test_widget_helpers.moc"

// A name in a menu is shown as it is: an "&" is a character, never a
// mnemonic marker that swallows itself and underlines the next letter.
TEST(WidgetHelpers, MenuTextsShowTheirAmpersands) {
    struct Row {
        const char* given;
        const char* stored;
    };
    for (const Row& r : {Row{"Tom & Jerry", "Tom && Jerry"}, Row{"&Film", "&&Film"}, Row{"A&&B", "A&&&&B"},
                         Row{"Sade", "Sade"}, Row{"", ""}}) {
        EXPECT_EQ(shown_as_is(Q(r.given)), Q(r.stored)) << r.given;
        QMenu menu;
        QAction* action = menu.addAction(shown_as_is(Q(r.given)));
        // The text a menu shows: its mnemonic markers taken out.
        EXPECT_EQ(action->iconText(), Q(r.given)) << r.given;
    }
}
