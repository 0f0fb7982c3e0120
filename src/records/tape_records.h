// Plain value records of tape libraries: drives, slots, libraries, tapes,
// tape sets and tape jobs, as the tape managers exchange them with the host.
//
// Every record is a value: copying copies every member (texts and lists
// deeply, the library of a tape set with its drives and slots), so no member
// is shared between copies. Numbers default to 0, flags to false, texts and
// lists to empty; the tape managers set every member when they build a
// record. Flags are held in their natural sense (true means yes), whatever
// way the tables store them. The records have no other behaviour.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/string.h"

// One drive of a tape library.
struct tqTapeDriverInfo {
    cpp::lang::String libProductId;  // the library the drive belongs to
    cpp::lang::String driveNo;       // decimal number of the drive in the library
    cpp::lang::String drivePath;
    cpp::lang::String slotNo;        // decimal slot number; empty means no slot
    int64_t reserved1 = 0;           // the reserved members are never stored
    int64_t reserved2 = 0;
    int32_t reserved3 = 0;
    bool worm = false;               // the drive writes WORM media
    bool reservedFlag = false;
};

// One slot of a tape library.
struct tqSlotInfo {
    cpp::lang::String libProductId;
    cpp::lang::String slotNo;    // decimal slot number
    cpp::lang::String setName;   // tape set of the tape in the slot; empty = none
    cpp::lang::String barcode;
    cpp::lang::String tapeGuid;  // the tape in the slot; empty = none
    bool hasTape = false;        // a tape is in the slot
    bool ioDoor = false;         // the slot is an import/export door
};

// One tape library with its drives and slots.
struct tqTapeLibInfo {
    std::vector<tqTapeDriverInfo> drives;
    std::vector<tqSlotInfo> slots;
    cpp::lang::String productId;  // the key the library is addressed by
    cpp::lang::String devName;
    cpp::lang::String vendor;
    cpp::lang::String changer;
    cpp::lang::String devIp;
    int32_t type = 0;
    int32_t driveCount = 0;
    int32_t slotCount = 0;
    bool vtl = false;             // a virtual tape library
};

// One tape set with the slots whose tapes belong to it and its library.
struct tqTapeSetInfo {
    int64_t id = 0;
    cpp::lang::String name;
    cpp::lang::String prefix;
    int64_t createTime = 0;       // date ticks
    int64_t modifyTime = 0;       // date ticks
    int64_t appendLimit = 0;
    int64_t overwriteLimit = 0;
    cpp::lang::String libProductId;  // the set's library
    cpp::lang::String clientIp;
    std::vector<tqSlotInfo> slots;
    tqTapeLibInfo lib;
};

// One tape, known by its guid. The tape manager stores the named members;
// the three reserved ones travel with the record and are never stored.
struct tqTapeInfo {
    int64_t reserved1 = 0;
    cpp::lang::String guid;       // the identity of the tape
    cpp::lang::String reserved2;
    int64_t capacity = 0;         // bytes
    int64_t used = 0;             // bytes
    int64_t firstWrite = 0;       // date ticks
    int64_t lastWrite = 0;        // date ticks
    int32_t reserved3 = 0;
    bool worm = false;            // a write-once tape
    bool erased = false;
    bool dirty = false;
};

// One tape backup job.
struct tqTapeJob {
    cpp::lang::String name;
    cpp::lang::String sources;
    int64_t tapeSetId = 0;
    int64_t tapeJobId = 0;
    int64_t jobId = 0;     // the backup job the tape job belongs to
    int32_t backupType = 0;
    bool deleted = false;  // soft-deleted
};
