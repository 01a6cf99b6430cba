#pragma once
// A chip or tag made of a styled label: it asks for the width of its whole
// text, and when its row gives it less it ends the text in "…" instead of
// cutting a letter.
#include <QLabel>

namespace orvu {

class ChipLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChipLabel)

public:
    explicit ChipLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // The width of "…" and the label's padding: the narrowest the chip goes.
    QSize minimumSizeHint() const override;
    // The text as painted at the current width: whole when it fits, else cut
    // at a letter boundary and ended in "…".
    QString shown_text() const;
    // Room for the text inside the padding and border.
    int text_room() const;
    // Where the text is drawn: inside the padding and border, and at least
    // the font's height (over the padding) where the chip is lower.
    QRect text_box() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int text_box_indent() const;
};

}  // namespace orvu
