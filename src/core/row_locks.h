// Row locks that make a check hold until the write it guards commits: the
// lock forms the managers take, one named step each. Include this header;
// the steps are declared, each with what it locks, whom it meets and what
// it asks of its caller, in
//   core/key_locks.h    rows named by their key: an owner's row, a row read
//                       whole before it is written, the rows a write
//                       names, a write by key;
//   core/found_rows.h   rows found by another column: found plainly, then
//                       locked or written by key; an owner's rows locked
//                       whole; a row looked for again with a lock;
//   core/name_locks.h   names no two rows may share: the check that refuses
//                       a taken name, the registration that keeps the one
//                       row of a name, the row of a name under its owner.
//
// A check inside a write's transaction (a name still free, a machine's row
// found or not, a row of the account still there) made by a plain read
// under the server's repeatable-read isolation takes no lock and reads the
// transaction's snapshot, so two requests at once can both pass it and both
// write. A locking read (FOR UPDATE; LOCK IN SHARE MODE where several writes
// only name a row and its deletion must wait for them) reads what is
// committed, waiting for a transaction that holds the row, and keeps what it
// read locked until the caller's transaction ends. Not every statement of a
// step locks: a name check and a registration look plainly first (a name
// taken, or a row registered, before the request is answered without a
// lock), and a write of found rows reads their keys plainly before it locks
// the rows by key. Each step says how many statements it sends.
//
// The lock order every write follows: the account's row, then a user's row,
// then a group's or another owning row, then the row written, then the rows
// that name it. A delete locks its row before it moves or clears the rows
// that name it.
//
// Where requests meet:
// - On an owner's row. A name an owner's row holds (an account's domains,
//   user, client and strategy groups, bindings and strategy names; a user's
//   job groups, job names and shell job; a media server's media) is checked
//   under that row's lock, which the caller takes first, through the
//   owner's index: the requests of one owner queue there, whatever their
//   names, and the later one finds what the earlier one committed. Other
//   owners' requests do not wait for that lock, and meet the check at most
//   where a new row of theirs goes into the gap it locked after the owner's
//   rows: they wait for it, never deadlock with it.
// - On a name. A name no row owns (a console server's MAC, a machine's code
//   or a setting's type, a tape library, drive, slot or set, a USB key's
//   serial number, an account's name, a media server's host name), and one
//   whose owner is not locked so that an owner's new names are added side
//   by side (a user's name, a client's machine code, in their account), is
//   stored first and then looked for again with a lock through an index
//   that leads with the name: requests for other names meet none of its
//   locks. Two requests for one name at once may deadlock: each has stored
//   the name before the other's locking look, and the server ends one as
//   the victim (1213). The transaction's runner (tqRunTransaction) runs that
//   one again after a randomized, growing pause, and it then finds the
//   other's row: the loser gets the operation's own answer (the name taken,
//   or the row the other registered), never a lock error.
// - On a row. Writes that lock one row by its key (a job edited, the group
//   a job is written into) queue on it; a deletion, which locks it for
//   writing, waits for the writes that share-lock it (a strategy that jobs
//   name), and they for it.
// - Under a new owner. Rows under an owner the caller's transaction inserted
//   belong to no other request. No locking look is made there: finding
//   none, it would lock a gap of the owner's index that the rows of owners
//   added at the same moment share, and their inserts would deadlock. A new
//   account's default groups and a new user's default job groups are
//   inserted without a look; a new job's clients and real-time bodies are
//   looked for plainly, a look that sees the transaction's own rows.
//
// Each step runs in the caller's transaction (outside one, its locks last
// for the statement alone). A failing statement raises the mapping layer's
// exception, a lost lock conflict included, unless the step names a key:
// the transaction's runner runs the whole again.
#pragma once

#include "core/found_rows.h"
#include "core/key_locks.h"
#include "core/name_locks.h"
