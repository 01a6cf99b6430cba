#pragma once
// The small widgets of the details pane (the hero): the watch-progress pill,
// the play and favourite buttons, the meta line as chips and the plot label
// that shows the whole plot in the glass tooltip.
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <utility>


namespace orvu {

class HeroProgressBadge : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeroProgressBadge)

public:
    static constexpr int BADGE_H = 34;

    explicit HeroProgressBadge(QWidget* parent = nullptr);

    // An empty text hides the pill; otherwise it is shown at the text's width + 44.
    void set_progress(const QString& text, bool finished = false);
    QString text() const { return _text; }
    bool finished() const { return _finished; }
    static QFont badge_font();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    bool _finished = false;
    QPixmap _timer_icon;  // made on first use
};

// Eased hover shared by the two hero buttons: 0.28 of the distance per 16 ms
// tick, snapping to the target below 0.04.
struct EasedHover {
    double value = 0.0;
    double target = 0.0;
    // One step; true when the value snapped to the target.
    bool step();
};

class HeroPlayButton : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeroPlayButton)

public:
    static constexpr int BTN_W = 160;
    static constexpr int BTN_H = 46;

    explicit HeroPlayButton(const QString& text = QStringLiteral("Hemen İzle"), QWidget* parent = nullptr);

    void setText(const QString& text);
    QString btn_text() const { return _btn_text; }

    double hover_value() const { return _hover.value; }
    bool timer_active() const { return _timer.isActive(); }
    void tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString _btn_text;
    EasedHover _hover;
    QTimer _timer;
};

class HeroFavoriteButton : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeroFavoriteButton)

public:
    static constexpr int BTN_H = 44;
    static constexpr int BASE_FILL_A = 20;
    static constexpr int BASE_BORDER_A = 31;
    static constexpr int HOVER_FILL_A = 16;
    static constexpr int HOVER_BORDER_A = 26;
    static constexpr int POP_MS = 400;
    static constexpr int POP_TIMER_MIN_MS = 420;

    using Clock = std::function<qint64()>;

    explicit HeroFavoriteButton(QWidget* parent = nullptr);

    // Label, width and (with |animate|) the heart's pop.
    void set_favorite(bool is_favorite, bool animate = false);
    bool is_favorite() const { return _is_favorite; }

    // Heart scale and glow alpha |elapsed_ms| after a pop began.
    static std::pair<double, int> pop_state(qint64 elapsed_ms);
    std::pair<double, int> current_pop() const;

    double hover_value() const { return _hover.value; }
    bool timer_active() const { return _timer.isActive(); }
    void tick();
    void set_clock_for_tests(Clock clock) { _clock = std::move(clock); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    qint64 _now() const;

    bool _is_favorite = false;
    EasedHover _hover;
    qint64 _pop_start = -1;  // -1: no pop yet
    QTimer _timer;
    Clock _clock;
};

class HeroMetaChipsWidget : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeroMetaChipsWidget)

public:
    enum class ChipKind { Year, Duration, Quality, Genre, Other };
    struct Chip {
        ChipKind kind;
        QString text;
    };

    explicit HeroMetaChipsWidget(QWidget* parent = nullptr);

    // Rebuilds the chips from a "•"-separated line; an empty text hides the widget.
    void setText(const QString& text);
    QString text() const { return _text; }

    // The chips of a line in their shown order.
    static QVector<Chip> classify(const QString& text);
    static QString chip_style(ChipKind kind);
    // The chip labels now in the row.
    QList<QLabel*> chip_labels() const { return _chips; }

    // Widths of chips that want |wanted| (and go no narrower than |least|) in
    // |room| pixels: all they want when it fits; otherwise the short ones keep
    // theirs and the longer ones share the rest evenly.
    static QVector<int> fit_widths(const QVector<int>& wanted, const QVector<int>& least, int room);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int CHIP_H = 20;
    static constexpr int CHIP_SPACING = 8;

    // Lays the chips out left to right, vertically centred, in the widget's width.
    void place_chips();
    // The tallest chip's height, at least CHIP_H.
    int row_height() const;

    QList<QLabel*> _chips;
    QString _text;
};

class HoverableHeroPlot : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoverableHeroPlot)

public:
    explicit HoverableHeroPlot(const QString& text = QString(), QWidget* parent = nullptr);

    // Plain text is HTML-escaped and wrapped in the plot's look; text that
    // begins with "<" (rich text) and the empty text are set unchanged.
    void setText(const QString& text);
    QString full_plot() const { return _full_plot; }
    // Whether entering the label shows the whole plot.
    bool wants_tooltip() const;
    // From now on (until the next setText) the plot is fitted again into
    // |max_lines| lines whenever the label's drawn width changes.
    void keep_fitted(int max_lines);

public Q_SLOTS:
    // The whole plot (called by elide_multiline before it sets the cut text).
    void set_full_plot(const QString& text);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _full_plot;
    int _fit_lines = 0;
    int _fitted_width = -1;
};

}  // namespace orvu
