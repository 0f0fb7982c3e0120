#include <gtest/gtest.h>

#include "records/tape_records.h"

namespace {

// A tape set carries a whole library with drives and slots; a copy must own
// all of it, so the tape manager can hand sets out and change its own.
TEST(TapeSetInfo, CopyOwnsItsLibraryAndSlots) {
    tqTapeSetInfo source;
    source.id = 4;
    source.name = u"weekly";
    tqTapeDriverInfo drive;
    drive.libProductId = u"LIB-1";
    drive.driveNo = u"0";
    drive.drivePath = u"/dev/nst0";
    source.lib.productId = u"LIB-1";
    source.lib.drives.push_back(drive);
    tqSlotInfo slot;
    slot.slotNo = u"3";
    slot.hasTape = true;
    source.slots.push_back(slot);
    source.lib.slots.push_back(slot);

    tqTapeSetInfo copy(source);
    copy.lib.drives[0].drivePath = u"/dev/nst1";
    copy.lib.drives.push_back(drive);
    copy.lib.slots.clear();
    copy.slots[0].hasTape = false;

    tqTapeSetInfo assigned;
    assigned = source;
    assigned.lib.drives.clear();
    assigned.name = u"daily";

    ASSERT_EQ(source.lib.drives.size(), 1u);
    EXPECT_EQ(source.lib.drives[0].drivePath.toUtf8(), "/dev/nst0");
    EXPECT_EQ(source.lib.slots.size(), 1u);
    EXPECT_TRUE(source.slots[0].hasTape);
    EXPECT_EQ(source.name.toUtf8(), "weekly");
    EXPECT_EQ(copy.lib.drives.size(), 2u);
    EXPECT_EQ(copy.lib.productId.toUtf8(), "LIB-1");
}

}  // namespace
