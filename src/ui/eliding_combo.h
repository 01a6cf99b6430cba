#pragma once
// A combo box whose closed face ends a text too wide for it in "…" instead of
// clipping it inside a letter; the style sheet paints everything else.
#include <QComboBox>

namespace orvu {

class ElidingComboBox final : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidingComboBox)

public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    // The current text as the face paints it.
    QString shown_text() const;
    // Width of the face's text field (left of the drop-down arrow).
    int text_room() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int ARROW_GAP = 4;  // between the text and the drop-down
    QRect text_box() const;
};

}  // namespace orvu
