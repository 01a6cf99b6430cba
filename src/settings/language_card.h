#pragma once
// The language card of page 0 (flag, title, subtitle, selection mark) and the
// subtitle live preview of page 1: a sample line in the chosen size, colour
// and outline over a dark cinema panel.
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

namespace orvu {

// Paints the flag of |lang_code| ("tr": Turkey; any other: United Kingdom).
void draw_flag(QPainter& painter, const QRectF& rect, const QString& lang_code, double radius = 7);

class LanguageCardButton final : public QPushButton {
    Q_OBJECT
public:
    explicit LanguageCardButton(const QString& lang_code = QStringLiteral("tr"),
                                const QString& title = QStringLiteral("Türkçe"),
                                const QString& subtitle = QStringLiteral("Türkiye • Varsayılan"),
                                QWidget* parent = nullptr);
    void set_selected(bool selected);
    void set_texts(const QString& title, const QString& subtitle);

    QString lang_code() const { return _lang_code; }
    QString title_text() const { return _title_text; }
    QString sub_text() const { return _sub_text; }
    bool is_selected() const { return _is_selected; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString _lang_code;
    QString _title_text;
    QString _sub_text;
    bool _is_selected = false;
};

class SubtitleLivePreview final : public QWidget {
    Q_OBJECT
public:
    explicit SubtitleLivePreview(int font_size = 24, const QString& color_hex = QStringLiteral("#ffffff"),
                                 const QString& outline_style = QStringLiteral("thick"), QWidget* parent = nullptr);
    // Stores each value given and repaints.
    void set_style(std::optional<int> font_size = std::nullopt, std::optional<QString> color_hex = std::nullopt,
                   std::optional<QString> outline_style = std::nullopt);

    int font_size() const { return _font_size; }
    QString color_hex() const { return _color_hex; }
    QString outline_style() const { return _outline_style; }
    // Point size of the sample text for a subtitle size.
    static int sample_point_size(int font_size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _font_size;
    QString _color_hex;
    QString _outline_style;
};

}  // namespace orvu
