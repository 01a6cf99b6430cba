// Plot eliding (fonts, widths, the cut rich text, the label) and the small
// drawing helpers shared by the windows.
#include "ui/plot_elide.h"
#include "ui/widget_helpers.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// ---- plot eliding -----------------------------------------------------------

TEST(ElidePlot, MeasureFontAndWidth) {
    QFont small;
    small.setPointSizeF(8);
    const QFont sub = _elide_measure_font(small);
    EXPECT_EQ(sub.pixelSize(), 15);
    EXPECT_TRUE(sub.families().contains(QStringLiteral("Segoe UI")));
    QFont px;
    px.setPixelSize(6);
    EXPECT_EQ(_elide_measure_font(px).pixelSize(), 6);
    QFont big;
    big.setPointSizeF(11);
    EXPECT_EQ(_elide_measure_font(big).pointSizeF(), 11);

    EXPECT_EQ(_elide_measure_width(16777215, 0), 900);
    EXPECT_EQ(_elide_measure_width(16777215, 420), 420);
    EXPECT_EQ(_elide_measure_width(300, 420), 300);
    EXPECT_EQ(_elide_measure_width(0, -1), 900);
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
    EXPECT_EQ(_elide_plot_html("word word word word", f, w, 3), wrap("word word<br>word word"));
    const QString cut = _elide_plot_html("word word word word word word word", f, w, 3);
    EXPECT_EQ(cut, wrap("word word<br>word word<br>word...")) << cut.toStdString();
    EXPECT_EQ(_elide_plot_html("  \n\t ", f, w, 3), QString());
    EXPECT_EQ(_elide_plot_html("a<b & \"c\" 'd'", f, 2000, 3), wrap("a&lt;b &amp; &quot;c&quot; &#x27;d&#x27;"));
    // One over-wide word stays whole on its own line.
    EXPECT_EQ(_elide_plot_html("incomprehensibilities x", f, 20, 3), wrap("incomprehensibilities<br>x"));
}

TEST(ElidePlot, CutSingleWordLosesCharacters) {
    QFont f;
    f.setPixelSize(14);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(QStringLiteral("abcdefgh"));
    const QString html = _elide_plot_html("abcdefgh abcdefgh", f, w, 1);
    ASSERT_TRUE(html.contains(QLatin1String("...")));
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
    _elide_multiline(&label, "Kısa bir özet.");
    EXPECT_EQ(label.full, Q("Kısa bir özet."));
    EXPECT_EQ(label.text(), wrap(Q("Kısa bir özet.")));
    _elide_multiline(&label, "");
    EXPECT_EQ(label.full, Q(""));
    EXPECT_EQ(label.text(), Q(""));
    QLabel plain;
    _elide_multiline(&plain, "x y");
    EXPECT_EQ(plain.text(), wrap("x y"));
}

// ---- drawing ----------------------------------------------------------------------

TEST(WidgetHelpers, SearchIconIsTransparentSquareWithStroke) {
    const QIcon icon = _make_search_icon(QColor("#64748b"), 14);
    ASSERT_FALSE(icon.isNull());
    const QImage img = icon.pixmap(14, 14).toImage();
    EXPECT_EQ(img.size(), QSize(14, 14));
    EXPECT_EQ(qAlpha(img.pixel(0, 13)), 0);                  // corner away from the glass stays clear
    EXPECT_EQ(qAlpha(img.pixel(int(0.42 * 14), int(0.42 * 14))), 0);  // no fill inside the circle
    EXPECT_GT(qAlpha(img.pixel(int(0.42 * 14), 1)), 0);  // the ring's top
}

TEST(WidgetHelpers, SoftShadowReplacesEffect) {
    QWidget w;
    _apply_soft_shadow(&w);
    auto* first = qobject_cast<QGraphicsDropShadowEffect*>(w.graphicsEffect());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->blurRadius(), 40);
    EXPECT_EQ(first->offset(), QPointF(0, 14));
    EXPECT_EQ(first->color(), QColor(0, 0, 0, 160));
    _apply_soft_shadow(&w, QColor(0, 0, 0, 220), 55, 20, 3);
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
