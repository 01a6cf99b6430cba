#pragma once
// The sort selector above the card grid, painted as one pill with the sort
// key's icon, "Sırala: " and the chosen option; rows by ModernComboDelegate.
#include <QComboBox>

namespace orvu {

class ModernSortCombo : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModernSortCombo)

public:
    explicit ModernSortCombo(QWidget* parent = nullptr);

    // "Sırala: " followed by the chosen option's text ("Sort: " in English).
    QString face_text() const;
    // The face text as painted in the current width: cut with "…" when it
    // does not fit, instead of being clipped inside a letter.
    QString painted_face_text() const;
    // The chosen option's sort key (its Qt::UserRole data), "default" when empty.
    QString face_sort_key() const;
    // The face text's font: 9.5 pt demi-bold in the system's sans family.
    static QFont face_font();
    // The face text the pill would show with option `index` chosen.
    QString face_text_for(int index) const;
    // The room the face text gets in the current width, in pixels.
    double face_text_room() const;
    // The narrowest width, at least `minimum`, in which the face text of every
    // option shows whole in the face's font as this widget draws it.
    int width_fitting_options(int minimum) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool _hovered = false;
};

}  // namespace orvu
