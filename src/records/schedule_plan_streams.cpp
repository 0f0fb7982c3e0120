// Plan lists in the data streams, and the keyed lists that nest them.

#include <memory>
#include <utility>

#include "core/library.h"
#include "corra/exception.h"
#include "records/schedule_plans.h"

using cpp::io::DataInputStream;
using cpp::io::DataOutputStream;
using cpp::io::IOException;
using cpp::lang::ArgumentException;
using cpp::lang::String;

namespace {

// ---- checks made before anything is written ----

template <typename T>
void requireItems(const std::vector<T*>& items, const char16_t* listName) {
    // A null pointer raises ArgumentException with listName as the argument name; this runs before
    // any write, so a bad list leaves the stream untouched.
    for (const T* item : items) {
        if (item == nullptr) throw ArgumentException(tqLoadString(u"IDS_TASK_LIST_NULL_ITEM"), listName);
    }
}

void check(const tqTaskListEntry& entry) {
    requireItems(entry.tasks, u"tasks");
}

void check(const tqTaskListGroup& group) {
    requireItems(group.entries, u"entries");
    // Dereferencing here is fine because requireItems has just rejected every null entry.
    for (const tqTaskListEntry* entry : group.entries) check(*entry);
}

void check(const tqTaskListSet& set) {
    requireItems(set.groups, u"groups");
    // The check walks the whole tree, from set to groups to entries to plans, so a null pointer at
    // any depth raises before the first value is written.
    for (const tqTaskListGroup* group : set.groups) check(*group);
}

// ---- writers of checked lists ----

void put(DataOutputStream* out, const std::vector<tqTaskBase*>& tasks) {
    // The count is written as a 32-bit value; readCount rejects a negative one when it is read
    // back.
    out->writeInt32(static_cast<int32_t>(tasks.size()));
    for (const tqTaskBase* task : tasks) {
        // The kind comes twice: once for the reader's factory, once as the
        // first value of the plan's own form.
        out->writeInt32(task->type);
        task->write(out);
    }
}

void put(DataOutputStream* out, const tqTaskListEntry& entry) {
    out->writeInt64(entry.id);
    put(out, entry.tasks);
}

// Declared before the template below so that ordinary lookup at its definition finds it. A set's
// put(out, *item) on a group resolves here, and argument-dependent lookup would not search this
// unnamed namespace.
void put(DataOutputStream* out, const tqTaskListGroup& group);

template <typename T>
void put(DataOutputStream* out, int64_t id, const std::vector<T*>& items) {
    // Groups and sets share this layout: id, then count, then each item through its own put. A set
    // therefore writes groups, which write entries, which write plan lists.
    out->writeInt64(id);
    out->writeInt32(static_cast<int32_t>(items.size()));
    for (const T* item : items) put(out, *item);
}

void put(DataOutputStream* out, const tqTaskListGroup& group) {
    put(out, group.id, group.entries);
}

// ---- readers ----

int32_t readCount(DataInputStream* in) {
    // A negative count raises at once, before anything is allocated; a count of zero gives an
    // empty list.
    const int32_t count = in->readInt32();
    if (count < 0) {
        throw IOException(String::format(tqLoadString(u"IDS_TASK_STREAM_BAD_COUNT"), count));
    }
    return count;
}

int64_t readId(DataInputStream* in, bool legacy) {
    // The older form's 32-bit id is sign-extended, so -1 stays -1.
    return legacy ? static_cast<int64_t>(in->readInt32()) : in->readInt64();
}

void readTasks(DataInputStream* in, bool legacy, std::vector<tqTaskBase*>& tasks) {
    // If any read below raises, holder's destructor deletes every plan pushed so far, and `tasks`
    // is never touched.
    tqTaskListEntry holder;  // owns what is read until it is handed over
    const int32_t count = readCount(in);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t kind = in->readInt32();
        // The range is checked here so that an unknown code raises IOException, the stream's
        // error, and not tqCreateTask's ArgumentException.
        if (kind < PLAN_DAILY || kind > PLAN_AUTO) {
            throw IOException(String::format(tqLoadString(u"IDS_TASK_STREAM_BAD_PLAN_TYPE"), kind));
        }
        std::unique_ptr<tqTaskBase> task(tqCreateTask(kind));
        if (legacy) {
            task->readLegacy(in);
        } else {
            task->read(in);
        }
        // The push comes before release, so a failing push_back leaves the plan owned by the
        // unique_ptr; once pushed, holder owns it.
        holder.tasks.push_back(task.get());
        task.release();
    }
    tasks = std::move(holder.tasks);
    // A moved-from vector is not guaranteed empty, so it is cleared; otherwise holder's destructor
    // would delete plans that now belong to `tasks`.
    holder.tasks.clear();
}

// Items of a group or set into `items` (an empty vector of a record that
// deletes them should a later read fail).
template <typename T>
void readItems(DataInputStream* in, bool legacy, std::vector<T*>& items) {
    const int32_t count = readCount(in);
    for (int32_t i = 0; i < count; ++i) {
        // If this item's read raises, the unique_ptr deletes it, and the caller's record deletes
        // the items already pushed.
        std::unique_ptr<T> item(new T);
        if (legacy) {
            item->readLegacy(in);
        } else {
            item->read(in);
        }
        items.push_back(item.get());
        item.release();
    }
}

// ---- ownership ----

template <typename T>
void deleteItems(std::vector<T*>& items) {
    // Deleting a null pointer does nothing, so lists that hold nulls pass through unharmed.
    for (T* item : items) delete item;
    items.clear();
}

template <typename T>
std::vector<T*> copyItems(const std::vector<T*>& items) {
    std::vector<T*> copies;
    copies.reserve(items.size());
    try {
        // Each copy goes through T's copy constructor, which copies the nested lists deeply.
        for (const T* item : items) copies.push_back(item == nullptr ? nullptr : new T(*item));
    } catch (...) {
        // On failure the copies made so far are deleted before the error passes on, so no
        // half-built list escapes.
        deleteItems(copies);
        throw;
    }
    return copies;
}

}  // namespace

// ---- plan lists ----

void tqWriteTaskList(DataOutputStream* out, const std::vector<tqTaskBase*>& tasks) {
    // Only the top-level pointers need checking here; each plan's write handles its own values.
    requireItems(tasks, u"tasks");
    put(out, tasks);
}

void tqReadTaskList(DataInputStream* in, std::vector<tqTaskBase*>& tasks) {
    readTasks(in, false, tasks);
}

void tqReadLegacyTaskList(DataInputStream* in, std::vector<tqTaskBase*>& tasks) {
    readTasks(in, true, tasks);
}

// ---- tqTaskListEntry ----

tqTaskListEntry::tqTaskListEntry(const tqTaskListEntry& other)
    : id(other.id), tasks(tqCloneTaskList(other.tasks)) {}

// Copy first, then swap: if copying raises, *this is unchanged. The old plans leave with `copy`
// and are deleted by its destructor.
tqTaskListEntry& tqTaskListEntry::operator=(const tqTaskListEntry& other) {
    if (this != &other) {
        tqTaskListEntry copy(other);
        std::swap(id, copy.id);
        tasks.swap(copy.tasks);
    }
    return *this;
}

tqTaskListEntry::~tqTaskListEntry() {
    tqDeleteTaskList(tasks);
}

void tqTaskListEntry::write(DataOutputStream* out) const {
    check(*this);
    put(out, *this);
}

void tqTaskListEntry::read(DataInputStream* in) {
    // The read goes into a fresh entry, and the result is swapped in only after both reads
    // succeed; the old plans are then deleted with `next`.
    tqTaskListEntry next;
    next.id = readId(in, false);
    readTasks(in, false, next.tasks);
    std::swap(id, next.id);
    tasks.swap(next.tasks);
}

void tqTaskListEntry::readLegacy(DataInputStream* in) {
    tqTaskListEntry next;
    // Differs from read only in the 32-bit id and in each plan reading its older form.
    next.id = readId(in, true);
    readTasks(in, true, next.tasks);
    std::swap(id, next.id);
    tasks.swap(next.tasks);
}

// ---- tqTaskListGroup ----

tqTaskListGroup::tqTaskListGroup(const tqTaskListGroup& other)
    : id(other.id), entries(copyItems(other.entries)) {}

tqTaskListGroup& tqTaskListGroup::operator=(const tqTaskListGroup& other) {
    if (this != &other) {
        tqTaskListGroup copy(other);
        std::swap(id, copy.id);
        entries.swap(copy.entries);
    }
    return *this;
}

tqTaskListGroup::~tqTaskListGroup() {
    // Each entry's destructor deletes its plans in turn, so the whole subtree goes.
    deleteItems(entries);
}

void tqTaskListGroup::write(DataOutputStream* out) const {
    check(*this);
    put(out, id, entries);
}

void tqTaskListGroup::read(DataInputStream* in) {
    tqTaskListGroup next;
    next.id = readId(in, false);
    // On failure `next` deletes the entries read so far, and *this keeps its old contents.
    readItems(in, false, next.entries);
    std::swap(id, next.id);
    entries.swap(next.entries);
}

void tqTaskListGroup::readLegacy(DataInputStream* in) {
    tqTaskListGroup next;
    next.id = readId(in, true);
    // The entries read their older form too, so the ids at every level below are 32-bit.
    readItems(in, true, next.entries);
    std::swap(id, next.id);
    entries.swap(next.entries);
}

// ---- tqTaskListSet ----

tqTaskListSet::tqTaskListSet(const tqTaskListSet& other)
    : id(other.id), groups(copyItems(other.groups)) {}

tqTaskListSet& tqTaskListSet::operator=(const tqTaskListSet& other) {
    if (this != &other) {
        tqTaskListSet copy(other);
        std::swap(id, copy.id);
        groups.swap(copy.groups);
    }
    return *this;
}

tqTaskListSet::~tqTaskListSet() {
    // Deleting the groups deletes their entries, and those entries' plans, in turn.
    deleteItems(groups);
}

void tqTaskListSet::write(DataOutputStream* out) const {
    check(*this);
    put(out, id, groups);
}

void tqTaskListSet::read(DataInputStream* in) {
    tqTaskListSet next;
    next.id = readId(in, false);
    // The groups read their new form, which nests entries and plan lists; the old groups are
    // deleted with `next` only after every read has succeeded.
    readItems(in, false, next.groups);
    std::swap(id, next.id);
    groups.swap(next.groups);
}

void tqTaskListSet::readLegacy(DataInputStream* in) {
    tqTaskListSet next;
    next.id = readId(in, true);
    readItems(in, true, next.groups);
    std::swap(id, next.id);
    groups.swap(next.groups);
}
