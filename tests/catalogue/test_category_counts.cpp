// category_counts.json: reading, merging and the atomic save.
#include "catalogue/category_counts.h"
#include "support/temp_app_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Checks CategoryCounts against a real file in a scoped temporary folder: a JSON text is written,
// an object on that path loads it, and counts are read back by mode and id. Changes stay in the
// object until save() writes them through a ".tmp" neighbour, so tests of the stored result open a
// second object on the same path instead of asking the first.
class CountsTest : public ::testing::Test {
protected:
    QString path() const { return dir.file_path("category_counts.json"); }
    test::ScopedAppDir dir;
};

}  // namespace

TEST_F(CountsTest, UnusableFilesGiveEmptyMaps) {
    const char* contents[] = {nullptr, "", "{not json", "[1,2]", "\"text\"", R"J({"vod":[1],"series":5})J"};
    for (const char* c : contents) {
        SCOPED_TRACE(c ? c : "(no file)");
        // The folder is shared by the rounds of the loop. Clearing the file here keeps the nullptr
        // case a true missing-file case wherever it stands in the list.
        QFile::remove(path());
        if (c) {
            ASSERT_TRUE(dir.write_file("category_counts.json", QByteArray(c)));
        }
        CategoryCounts counts(path());
        counts.load();
        EXPECT_EQ(counts.to_json(), ordered_json::parse(R"J({"vod":{},"series":{},"live":{}})J"));
    }
}

TEST_F(CountsTest, ReadsCountsAndSkipsOddEntries) {
    ASSERT_TRUE(dir.write_file("category_counts.json",
                               R"J({"vod":{"12":40,"7":0,"x":"3","y":-1,"z":2.5},"live":{"1":7}})J"));
    CategoryCounts counts(path());
    counts.load();
    EXPECT_EQ(counts.count("vod", "12"), 40);
    EXPECT_EQ(counts.count("vod", "7"), 0);
    // An absent count differs from a stored zero: "7":0 is kept as 0, while the text "3", the
    // negative -1 and the fraction 2.5 leave no entry.
    EXPECT_FALSE(counts.count("vod", "x").has_value());
    EXPECT_FALSE(counts.count("vod", "y").has_value());
    EXPECT_FALSE(counts.count("vod", "z").has_value());
    EXPECT_EQ(counts.count("live", "1"), 7);
    EXPECT_TRUE(counts.mode_counts("series").empty());
}

TEST_F(CountsTest, MergeKeepsOtherIdsAndSaveRoundTrips) {
    CategoryCounts counts(path());
    counts.load();
    counts.set_count("vod", "12", 40);
    counts.set_count("vod", "gone", 3);  // an id the next index no longer sees keeps its count
    // Merging overwrites 12 (40 becomes 41), adds 13 and leaves "gone" at 3.
    counts.merge("vod", {{"12", 41}, {"13", 2}});
    ASSERT_TRUE(counts.save().ok);
    EXPECT_FALSE(QFile::exists(path() + ".tmp"));

    CategoryCounts again(path());
    again.load();
    EXPECT_EQ(again.to_json(), counts.to_json());
    EXPECT_EQ(again.count("vod", "12"), 41);
    EXPECT_EQ(again.count("vod", "gone"), 3);
    EXPECT_EQ(again.count("vod", "13"), 2);
    EXPECT_EQ(dir.read_file("category_counts.json").left(2), QByteArray("{\n"));  // indented
}

TEST_F(CountsTest, FailedWriteKeepsOldFileAndMemory) {
    ASSERT_TRUE(dir.write_file("category_counts.json", R"J({"vod":{"1":5},"series":{},"live":{}})J"));
    CategoryCounts counts(path());
    counts.load();
    counts.set_count("vod", "1", 6);
    // A folder in the temporary file's place makes the write fail.
    ASSERT_TRUE(QDir(dir.path()).mkpath("category_counts.json.tmp/block"));
    EXPECT_FALSE(counts.save().ok);
    // Memory says 6 while the file still says 5; the two differ until a save succeeds.
    EXPECT_EQ(counts.count("vod", "1"), 6);
    CategoryCounts on_disk(path());
    on_disk.load();
    EXPECT_EQ(on_disk.count("vod", "1"), 5);
}
