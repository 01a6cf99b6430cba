// Taking an account sync's result back into the watch records that went on
// changing while the sync ran.
#include "core/watch_records.h"

#include <gtest/gtest.h>

using namespace orvu;

namespace {

ordered_json record(long long time, long long last_updated) {
    return {{"time", time}, {"duration", 100000}, {"type", "vod"}, {"stream_id", 5}, {"last_updated", last_updated}};
}

}  // namespace

TEST(SyncedRecordsMerge, ADismissalDuringTheSyncIsAChangeOfTheRecord) {
    struct Case {
        const char* name;
        long long remote_updated;  // the synced record's last_updated
        bool dismissal_stays;
    };
    // Played here at 1000, dismissed from the continue rail at 3000 while the
    // sync ran; the sync brought a remote position of the given time.
    const Case cases[] = {
        {"remote older than the dismissal", 2000, true},
        {"remote at the dismissal's second", 3000, true},
        {"remote played after the dismissal", 4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ordered_json before{{"item_5", record(10000, 1000)}};
        ordered_json synced{{"item_5", record(50000, c.remote_updated)}};
        ordered_json table = before;
        table["item_5"]["dismissed_at"] = 3000;
        const ordered_json dismissed = table;
        EXPECT_EQ(merge_synced_records(table, before, synced), !c.dismissal_stays);
        EXPECT_EQ(table == dismissed, c.dismissal_stays);
        if (!c.dismissal_stays) EXPECT_EQ(table["item_5"]["time"], 50000);
    }
}
