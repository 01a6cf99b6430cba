#pragma once
// The program's own tooltip: one frameless glass window for the whole process,
// shown beside (or above, below) the widget that asked for it. The sidebar,
// the details pane and the player's buttons share it.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace orvu {

class ModernGlassTooltip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModernGlassTooltip)

public:
    static constexpr int SHOW_DELAY_MS = 80;
    static constexpr int FADE_STEP_MS = 16;
    static constexpr int MULTILINE_CHARS = 40;  // longer texts wrap
    static constexpr int SCREEN_MARGIN = 12;

    // Shows |text| for |widget|; direction "auto", "top", "right" or "bottom".
    // An empty text hides the tip.
    static void show_tip(QWidget* widget, const QString& text, const QString& direction = QStringLiteral("auto"));
    // Fades the tip out; nothing happens before the first show_tip.
    static void hide_tip();

    // The one instance, created on first use.
    static ModernGlassTooltip* instance();
    // The instance when it exists, else null (does not create it).
    static ModernGlassTooltip* existing_instance();

    QString text() const { return _text; }
    QString direction() const { return _direction; }
    double opacity() const { return _opacity; }
    double target_opacity() const { return _target_opacity; }
    bool is_multiline() const { return _multiline; }
    int caret_width() const { return _caret_w; }
    bool show_delay_pending() const { return _show_timer.isActive(); }

    // Whether a text is laid out on several lines.
    static bool text_is_multiline(const QString& text);
    // The family list the tip paints with.
    static QStringList font_families();

    // Top-left corner of a |tip| sized tooltip for a widget at |widget_global|
    // (screen coordinates), kept SCREEN_MARGIN inside |available|.
    static QPoint compute_position(const QRect& widget_global, const QSize& tip, const QString& direction,
                                   bool multiline, int caret_w, const QRect& available);

    void display(QWidget* widget, const QString& text, const QString& direction);
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ModernGlassTooltip();
    ~ModernGlassTooltip() override;

    // Sizes and places the tip for the pending widget; false when the widget
    // has gone or is hidden.
    bool _layout();
    void _show_now(bool fade);
    void _on_show_delay();
    void _on_fade_step();

    QString _text;
    QString _direction = QStringLiteral("auto");
    double _opacity = 0.0;
    double _target_opacity = 0.0;
    bool _multiline = false;
    int _caret_w = 0;
    QPointer<QWidget> _pending_widget;
    QString _pending_text;
    QTimer _show_timer;
    QTimer _fade_timer;
};

}  // namespace orvu
