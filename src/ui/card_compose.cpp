#include "ui/card_compose.h"

#include "platform/thread_priority.h"
#include "ui/card_art.h"

namespace orvu {

std::shared_ptr<CardComposeSignals> CardComposeSignals::create() {
    static const int registered = qRegisterMetaType<QVector<QImage>>();
    Q_UNUSED(registered);
    // Released on the object's own thread, whichever holder lets go last.
    return std::shared_ptr<CardComposeSignals>(new CardComposeSignals,
                                               [](CardComposeSignals* s) { s->deleteLater(); });
}

CardComposeTask::CardComposeTask(quint64 job, QImage picture, QVector<CardFace> faces, double dpr,
                                 std::shared_ptr<CardComposeSignals> report_to,
                                 std::shared_ptr<std::atomic<bool>> cancel)
    : _job(job),
      _picture(std::move(picture)),
      _faces(std::move(faces)),
      _dpr(dpr),
      _report_to(std::move(report_to)),
      _cancel(std::move(cancel)) {
    setAutoDelete(true);
}

void CardComposeTask::run() {
    lower_current_thread_priority();
    QVector<QImage> cards;
    cards.reserve(_faces.size());
    for (const CardFace& face : _faces) {
        if (_cancel && _cancel->load()) return;
        // The painter's engine stays with the image it painted until that
        // image goes: the card is handed over as a copy, so that the engine
        // is released here and not on the GUI thread, into this thread's
        // allocator arena, whenever the card is dropped there.
        const QImage painted = compose_card_image(_picture, face.size, face.title, face.rating, face.item_type, _dpr);
        cards.append(painted.copy());
    }
    if (_cancel && _cancel->load()) return;
    Q_EMIT _report_to->cards_composed(_job, cards);
}

}  // namespace orvu
