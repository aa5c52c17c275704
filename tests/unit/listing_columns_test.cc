/*
 * Pins the text layout of a listing: an entry is the name padded to 13 characters followed by the
 * size, and a row sets up to four entries side by side in cells of 20.
 */
#include "services/listing_columns.h"

#include <gtest/gtest.h>

namespace vandrel::services {
namespace {

TEST(ListingColumns, EntryPadsTheNameToThirteen) {
  EXPECT_EQ(listing_entry("README.TXT", 1234), "README.TXT   1234");
  EXPECT_EQ(listing_entry("ABCDEFGH.ZIP", 5), "ABCDEFGH.ZIP 5");
  EXPECT_EQ(listing_entry("A", 0), "A            0");
  EXPECT_EQ(listing_entry("X.Y", 12345678), "X.Y          12345678");
}

TEST(ListingColumns, RowsOfFourCellsAreCutTo79) {
  ListingRow row;
  EXPECT_TRUE(row.empty());
  row.add(listing_entry("A.ZIP", 1));
  EXPECT_EQ(row.printed(), "A.ZIP        1      ");
  row.add(listing_entry("B.ZIP", 22));
  row.add(listing_entry("C.ZIP", 333));
  EXPECT_FALSE(row.full());
  EXPECT_EQ(row.printed().size(), 60u) << "a partial row keeps its trailing blanks";
  // This entry fills its cell exactly, 13 + 7 characters, so four cells make 80; the cut to 79
  // takes its last digit, and 1234567 prints as 123456.
  row.add(listing_entry("D.ZIP", 1234567));
  ASSERT_TRUE(row.full());
  EXPECT_EQ(row.printed(),
            "A.ZIP        1      B.ZIP        22     C.ZIP        333    D.ZIP        123456");
  row.clear();
  EXPECT_TRUE(row.empty());
  EXPECT_EQ(row.printed(), "");
}

TEST(ListingColumns, ACellCutsALongEntryToTwenty) {
  ListingRow row;
  row.add(listing_entry("ABCDEFGH.ZIP", 123456789));
  EXPECT_EQ(row.printed(), "ABCDEFGH.ZIP 1234567");
}

}  // namespace
}  // namespace vandrel::services
