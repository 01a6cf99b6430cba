#pragma once
// Card pictures composed off the GUI thread: a task on the artwork loader's
// pool paints the cards of one decoded picture into images of their final
// size at the screen's pixel ratio and reports them once; the GUI thread
// only turns each image into a picture. No widget headers.
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QRunnable>
#include <QSize>
#include <QString>
#include <QVector>
#include <atomic>
#include <memory>

namespace orvu {

// What a card shows besides its picture.
struct CardFace {
    QSize size;
    QString title;
    QString rating;
    QString item_type;
};

// One signal: a compose task's report (the job it was started for, one image
// per face in the faces' order). Shared by its owner and its tasks through
// create(); released on its own thread after the last holder lets go.
class CardComposeSignals : public QObject {
    Q_OBJECT

public:
    static std::shared_ptr<CardComposeSignals> create();

Q_SIGNALS:
    void cards_composed(quint64 job, const QVector<QImage>& cards);

private:
    CardComposeSignals() = default;
};

// Composes |faces| over |picture| (null: the kinds' no-artwork cards) at
// |dpr| and reports once; a raised |cancel| ends it without a report.
class CardComposeTask : public QRunnable {
public:
    CardComposeTask(quint64 job, QImage picture, QVector<CardFace> faces, double dpr,
                    std::shared_ptr<CardComposeSignals> report_to, std::shared_ptr<std::atomic<bool>> cancel);
    void run() override;

private:
    quint64 _job;
    QImage _picture;
    QVector<CardFace> _faces;
    double _dpr;
    std::shared_ptr<CardComposeSignals> _report_to;
    std::shared_ptr<std::atomic<bool>> _cancel;
};

}  // namespace orvu

Q_DECLARE_METATYPE(QVector<QImage>)
