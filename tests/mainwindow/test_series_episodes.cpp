// A long series in the window: the episode lists of a 10,000-episode answer
// reach the season view whole and in order, built once per answer (with the
// answer, off the GUI thread) and reused when the series is chosen again.
#include "catalogue/episode_model.h"
#include "main_window_fixture.h"
#include "player/playback_host.h"
#include "support/big_series.h"

#include <QComboBox>
#include <QListWidget>
#include <QListWidgetItem>
#include <gtest/gtest.h>

using namespace orvu;
using orvu::test::wait_until;

namespace {

class SeriesEpisodesWindow : public test::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        test::PanelCatalogue catalogue = test::small_catalogue();
        catalogue.series_info["7002"] = reply;
        panel.set_catalogue(catalogue);
    }
    void click(bool twice) {
        QListWidgetItem row;
        row.setData(Qt::UserRole, QVariant::fromValue(series));
        if (twice)
            win->on_item_double_clicked(&row);
        else
            win->on_item_clicked(&row);
    }
    // The ids on the card list, in order.
    QStringList card_ids() { return card_fields("id"); }
    static QStringList season_ids(int season) {
        QStringList ids;
        for (int n = 1; n <= 1000; ++n) ids << QString::number(season * 100000 + n);
        return ids;
    }

    const ordered_json reply = test::big_series_reply(10, 1000);
    const ordered_json series = {{"type", "series"}, {"id", "7002"}, {"name", test::BIG_SERIES_NAME}};
};

}  // namespace

TEST_F(SeriesEpisodesWindow, TenThousandEpisodesOpenWholeWithListsBuiltOnce) {
    MainWindow* w = build_shown();
    ASSERT_TRUE(home_settled());
    click(true);
    ASSERT_TRUE(wait_until([&] { return w->grid()->card_list()->count() == 1000 && w->seasons()->card_list_season() == "1"; }, 60000));
    EXPECT_EQ(w->seasons()->episodes(), build_episode_lists(reply, series));
    EXPECT_EQ(card_ids(), season_ids(1));
    // Every card of the season gets its picture, a batch per turn.
    QListWidget* cards = w->grid()->card_list();
    EXPECT_TRUE(wait_until([&] {
        for (int i = 0; i < cards->count(); ++i)
            if (cards->item(i)->icon().isNull()) return false;
        return true;
    }, 60000));
    ASSERT_EQ(w->seasons()->season_combo()->count(), 10);
    ASSERT_EQ(w->seasons()->kept_lists_count(), 1u);
    const std::shared_ptr<const ordered_json> built = w->seasons()->kept_lists_of(series);
    // One set of lists, shared: the season view and the player read the kept
    // lists themselves, never a copy of them.
    EXPECT_EQ(w->seasons()->lists(), built);
    EXPECT_EQ(w->player()->host()->current_episodes_data(), built);

    // Another season: its cards, in episode order.
    w->seasons()->season_combo()->setCurrentIndex(w->seasons()->season_combo()->findData(QStringLiteral("10")));
    EXPECT_EQ(card_ids(), season_ids(10));

    // Chosen again (the answer comes from the details cache): the same lists, not built anew.
    w->seasons()->forget_lists();
    click(false);
    ASSERT_TRUE(wait_until([&] { return w->seasons()->episodes().size() == 10; }, 60000));
    ASSERT_EQ(w->seasons()->kept_lists_count(), 1u);
    EXPECT_EQ(w->seasons()->kept_lists_of(series), built);
    EXPECT_EQ(w->seasons()->lists(), built);
}
