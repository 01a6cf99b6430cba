#pragma once
// One blocking function run once on a thread pool, its single outcome brought
// back to the GUI thread as a queued signal. The runner knows nothing of what
// it runs; stale results are dropped by the callers' request tokens.
//
// Use:
//     auto* task = new BackgroundTask([api, id] { return api->get_vod_info(id); });
//     connect(task->task_signals(), &TaskSignals::result, this,
//             [this, token](const QVariant& v) { ... v.value<ordered_json>() ... });
//     connect(task->task_signals(), &TaskSignals::error, this, [this](const QString& text) { ... });
//     QThreadPool::globalInstance()->start(task);   // the pool deletes the runnable
//
// Holding a task until it reports: the runnable itself is gone once run()
// returns, so a holder keeps its signal carrier instead. The carrier
// (`task_signals()`) stays alive until its one signal has been delivered on the
// GUI thread and then deletes itself (deleteLater), so a QPointer to it turns
// null after delivery. The main window's task runner (`TaskRunner::start`) keeps
// `QPointer<TaskSignals>` entries and removes them in a slot
// connected to both `result` and `error`, connected after the caller's own
// handlers; the login window keeps `QPointer<TaskSignals> _auto_task` and
// clears it first thing in its result and error slots.
//
// Connect receivers with a context object (`this`): a receiver destroyed
// before delivery simply gets nothing.
#include "core/json_io.h"

#include <QMetaType>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QVariant>

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

Q_DECLARE_METATYPE(orvu::ordered_json)

namespace orvu {

// Registers the value types that results carry (orvu::ordered_json). Called by
// every BackgroundTask constructor; safe to call more than once.
void register_task_metatypes();

// The signal carrier of one task. Created on the thread that builds the task
// (the GUI thread), so its signals are emitted there.
class TaskSignals final : public QObject {
    Q_OBJECT
public:
    explicit TaskSignals(QObject* parent = nullptr) : QObject(parent) {}
    Q_DISABLE_COPY_MOVE(TaskSignals)

Q_SIGNALS:
    // The function's return value; an invalid (empty) QVariant when it returns nothing.
    void result(const QVariant& value);
    // The text of the failure that the function raised.
    void error(const QString& text);
};

class BackgroundTask final : public QRunnable {
public:
    using Function = std::function<QVariant()>;

    // Runs |fn|; its QVariant is the result.
    explicit BackgroundTask(Function fn);

    // The function followed by the arguments to pass to it. A function that
    // returns nothing yields an empty result; any other return type is wrapped
    // with QVariant::fromValue (declare it with Q_DECLARE_METATYPE).
    template <class F, class... Args,
              class = std::enable_if_t<!std::is_same<std::decay_t<F>, Function>::value || sizeof...(Args) != 0>>
    explicit BackgroundTask(F&& fn, Args&&... args)
        : BackgroundTask(Function([f = std::forward<F>(fn),
                                   tup = std::make_tuple(std::forward<Args>(args)...)]() mutable -> QVariant {
              using R = decltype(std::apply(f, tup));
              if constexpr (std::is_void<R>::value) {
                  std::apply(f, tup);
                  return QVariant();
              } else if constexpr (std::is_same<std::decay_t<R>, QVariant>::value) {
                  return std::apply(f, tup);
              } else {
                  return QVariant::fromValue(std::apply(f, tup));
              }
          })) {}

    ~BackgroundTask() override;
    Q_DISABLE_COPY_MOVE(BackgroundTask)

    // Connect `result` and `error` here before starting the task.
    TaskSignals* task_signals() const { return _signals; }

    // Called by the pool on a worker thread. Emits exactly one of the two
    // signals, once, on the carrier's thread; then the carrier deletes itself.
    void run() override;

private:
    Function _fn;
    TaskSignals* _signals;
    bool _ran = false;
};

}  // namespace orvu
