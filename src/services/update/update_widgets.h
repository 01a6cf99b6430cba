#pragma once
// The painted pieces of the update window: its badge icon, in the states
// "ready", "downloading" and "completed", and the check mark of note rows.
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace orvu {

class ModernUpdateIcon final : public QWidget {
public:
    explicit ModernUpdateIcon(int size = 64, const QString& state = QStringLiteral("ready"), QWidget* parent = nullptr);
    void set_state(const QString& state);
    QString state() const { return _state; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _state;
};

QPixmap check_pixmap(int size = 18, const QString& color = QStringLiteral("#22c55e"));

}  // namespace orvu
