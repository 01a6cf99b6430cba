// What the window shows after an account sync rewrote the favourites.
#include "main_window_fixture.h"

#include "core/http_client.h"
#include "core/stores.h"
#include "home/home_cards.h"
#include "home/rail.h"
#include "services/account/orvu_account.h"
#include "services/account/orvu_sync.h"
#include "support/fake_account.h"

#include <QEvent>
#include <atomic>

using namespace orvu;
using orvu::test::MainWindowTest;
using orvu::test::wait_until;

namespace {

// Counts the paints a widget receives.
class PaintCounter final : public QObject {
public:
    // Qt drops an event filter when the filter object is destroyed, so the counter may go before
    // the widget it watches.
    explicit PaintCounter(QWidget* target) { target->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false passes the event on; true would swallow it and the card would no longer
        // paint.
        return false;
    }
    std::atomic<int> paints{0};
};

}  // namespace

TEST_F(MainWindowTest, SyncThatRewroteFavouritesRepaintsTheHomeHearts) {
    orvu::test::FakeAccountService service;
    service.add_user("a@b.c", "secret12");
    MainWindow* w = build_shown();
    ASSERT_TRUE(home_settled());
    ASSERT_FALSE(w->home_page()->series_rail()->cards().isEmpty());
    CardBase* card = w->home_page()->series_rail()->cards().front();
    // The same key is used for the store lookups and inside the seeded record, as "fav:series:"
    // plus the id, so the synced favourite lands on this very card's item.
    const QString id = store_item_key(card->item());
    ASSERT_FALSE(id.isEmpty());
    // The series must not be a favourite yet, or the wait after the sync would pass without the
    // sync doing anything.
    ASSERT_FALSE(w->favorites_manager()->is_favorite(QStringLiteral("series"), id));

    auto account = std::make_shared<OrvuAccount>(dir.path(), &HttpClient::shared(),
                                                 QString::fromStdString(service.api_base()));
    // The login has to succeed before the account and its engine are handed over, since the run
    // below works on this signed-in user's records.
    ASSERT_TRUE(account->login(QStringLiteral("a@b.c"), QStringLiteral("secret12")).first);
    w->watch()->set_account_for_tests(account);
    // The engine gets a raw pointer and so takes no share in owning the account.
    w->watch()->set_sync_engine_for_tests(std::make_shared<OrvuSync>(dir.path(), account.get()));
    // Another device made the series a favourite.
    service.seed("a@b.c", nlohmann::json::array({nlohmann::json{
                              {"key", "fav:series:" + id.toStdString()},
                              {"payload", {{"id", id.toStdString()}, {"kind", "series"}, {"name", "Uzak"}}},
                              {"updated_at", 5}}}));
    // Paints still pending from showing the window are delivered before the counter exists, so
    // they are not counted as the repaint.
    QApplication::processEvents();
    PaintCounter counter(card);
    w->watch()->run_sync_now();
    // No hover: the heart is painted filled once the store has reloaded.
    ASSERT_TRUE(wait_until([&] { return w->favorites_manager()->is_favorite(QStringLiteral("series"), id); }, 10000));
    // The store's change and the paint are waited for separately, because a widget update is
    // delivered later by the event loop.
    EXPECT_TRUE(wait_until([&] { return counter.paints > 0; }));
}
