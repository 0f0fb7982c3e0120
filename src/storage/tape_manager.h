// Tape libraries with their drives and slots, tapes and tape sets.
//
// A library is addressed by its product id text, never by its generated
// key; its drives and slots carry the same product id. A drive is known by
// its drive number or its device path within its library, a slot by its slot
// number within its library; a slot belongs to a tape set by carrying the
// set's name. A tape is known by its guid, a tape set by its generated id.
// The tables store every flag inverted (0 for true); the records hold flags
// in their natural sense, and a stored flag reads as true only when it is 0.
//
// Failures, unless an operation says otherwise: a failing statement raises
// its tqorm::tqORMException unchanged; a row looked up by product id, guid or
// set id that does not exist raises the mapping layer's "no row"
// (tqorm::tqORMException, tqorm::TQ_ERR_NO_ROW) before anything is written.
// Drive and slot numbers travel as decimal text; a number that is not a
// decimal int32 raises cpp::lang::FormatException (cpp::lang::Int::getValue)
// before anything is written. A text of the record that the operation
// writes and that is longer than its column raises "IDS_TAPE_TEXT_TOO_LONG"
// (the library's error, no cause) before anything is read or written; texts
// that only select a row (the product id of a drive or slot update, the
// guid of updateTapeInfo) are not checked: too long, they match no row. An
// operation that writes several statements runs them in one transaction:
// when it fails, none of its writes stays.
#pragma once

#include <cstdint>
#include <vector>

#include "core/manager_frame.h"
#include "corra/string.h"
#include "records/tape_records.h"

namespace tqorm {
class tqRawExpr;
}

class tqTapeDBManager {
    TQ_MANAGER_FRAME(tqTapeDBManager);

    // Libraries, drives and slots.

    // Adds the library, then each of its drives as insertTapeLibraryDrives
    // and each of its slots as insertTapeLibrarySlot, in vector order (a
    // drive or slot goes to the library its own record names). A library
    // already stored under the product id is refused with
    // "IDS_TAPE_LIBRARY_ALREADY_EXIST" before anything is written, since
    // every other operation takes the product id for one library. A
    // duplicate drive or slot raises its plain text as there, and the
    // library is not added. The texts of the library and of every drive and
    // slot are checked before the first write.
    void insertTapeLibrary(const tqTapeLibInfo& lib);
    // Rewrites the library's columns (the product id addresses it), then
    // each listed drive as updateTapeDrive and each listed slot as
    // updataTapeSlot. Listed drives and slots without a row are not added;
    // rows the record does not list stay as they are. The texts of the
    // library and of every listed drive and slot are checked before the
    // first write.
    void updateTapeLibrary(const tqTapeLibInfo& lib);
    // Deletes the library and every drive and slot of its product id. Tape
    // sets naming the library stay.
    void delTapeLibrary(const cpp::lang::String& productId);
    // Appends every library, each with its drives and slots as
    // getTapeLibInfoByLibId gives them, in the database's order; `libs` is
    // not emptied first. A library deleted while the list is read raises
    // "no row" after the libraries before it have been appended.
    void getTapeLibraryList(std::vector<tqTapeLibInfo>& libs);
    // Fills `lib` with the library of `productId` and appends its drives
    // and slots (as getTapeDrivesList and getTapeSlotsList, but with
    // libProductId = `productId` and the slots' tape guids filled) to its
    // vectors, which are not emptied first.
    void getTapeLibInfoByLibId(const cpp::lang::String& productId, tqTapeLibInfo& lib);
    // Adds a drive (product id, path, drive number, and the slot number
    // unless slotNo is empty; the write-once flag keeps its column default,
    // "not write-once"). A drive with the same path in the same library
    // raises the plain text "the drive already exist" and adds nothing.
    void insertTapeLibraryDrives(const tqTapeDriverInfo& drive);
    // Adds a slot (set name and tape guid only when not empty; the barcode
    // always). A slot with the same number in the same library raises the
    // plain text "the slot already exist" and adds nothing.
    void insertTapeLibrarySlot(const tqSlotInfo& slot);
    // Rewrites path and slot number of the drive with the record's drive
    // number in the record's library; slotNo must be a number here. The
    // write-once flag stays. No such drive: nothing changes, no error.
    void updateTapeDrive(const tqTapeDriverInfo& drive);
    // Rewrites set name (empty takes the slot out of its set), tape flag,
    // I/O-door flag and barcode of the slot with the record's number in the
    // record's library; the tape guid stays. No such slot: no error.
    void updataTapeSlot(const tqSlotInfo& slot);
    // Delete every drive / slot of the library; none is no error.
    void delTapeDrives(const cpp::lang::String& productId);
    void delTapeSlots(const cpp::lang::String& productId);
    // Append the drives / slots of the library, each record filled from its
    // row (a drive without slot number has slotNo empty; slots come without
    // tape guid); the vector is not emptied first. None appends nothing.
    void getTapeDrivesList(const cpp::lang::String& productId, std::vector<tqTapeDriverInfo>& drives);
    void getTapeSlotsList(const cpp::lang::String& productId, std::vector<tqSlotInfo>& slots);
    // Does nothing: it runs no statement, and the drive record is a copy, so
    // the caller's record is never changed.
    void getTapeDriveInfo(const cpp::lang::String& productId, const int32_t& driveNo, tqTapeDriverInfo drive);

    // Tapes and tape sets.

    // Adds a tape; another tape with the same guid is not checked for.
    void insertTape(const tqTapeInfo& tape);
    // Rewrites the flags, write times, capacity and use of the tape with the
    // record's guid.
    void updateTapeInfo(const tqTapeInfo& tape);
    // Deletes the tape with the guid; slots naming it stay as they are.
    void delTape(const cpp::lang::String& guid);
    // Adds the set (block size 9; the record's id is not used) and moves the
    // listed slots into it: each slot with the record's slotNo in the set's
    // library takes the set's name, whichever set it was in. A set already
    // stored under the name raises the plain text "this name of tape set is
    // already exist!" and writes nothing.
    void insertTapeSet(const tqTapeSetInfo& set);
    // Rewrites the set with the record's id (block size 10; the client
    // address keeps its stored value), takes every slot out of it and moves
    // the listed slots into it as insertTapeSet does. A new name that
    // another set holds raises "this name of tape set is already exist!"
    // and writes nothing: the two sets would share their slots.
    void updateTapeSet(const tqTapeSetInfo& set);
    // Takes every slot out of the set and deletes it; tape jobs naming the
    // set stay.
    void delTapeSet(const int64_t& setId);
    // The set with its slots (every slot carrying its name, in any library)
    // and its library as getTapeLibInfoByLibId gives it. A set whose library
    // is gone raises "no row".
    tqTapeSetInfo getTapeSetInfo(const int64_t& setId);
    // The set of the tape job of the backup job `jobId` (not changed), as
    // getTapeSetInfo gives it. No tape job for the backup job, or a failing
    // lookup of it, raises a plain cpp::lang::Exception with the mapping
    // layer's message and error id.
    tqTapeSetInfo getTapeSetInfoByJobId(int64_t& jobId);
    // Appends every set as getTapeSetInfo gives it, in the database's
    // order; `sets` is not emptied first. A set whose library is gone
    // raises "no row" after the sets before it have been appended.
    void getTapeSetList(std::vector<tqTapeSetInfo>& sets);

private:
    // Appends one slot record per t_tape_slot row the condition matches,
    // every member from its row, in the database's order.
    void appendSlotRows(const tqorm::tqRawExpr& condition, std::vector<tqSlotInfo>& slots);
    // Fills the slots and the library of a set record whose columns are read.
    void completeTapeSet(tqTapeSetInfo& set);
};
