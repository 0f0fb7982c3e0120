// Schedule plans of a strategy: when and how often its backups run.
//
// One plan is one object of the family rooted in tqTaskBase: tqTaskDaily,
// tqTaskWeekly, tqTaskMonthly, tqTaskOnce and tqTaskAuto. Plans are held
// through tqTaskBase* pointers by an owner (a tqStrategyInfo, a tqJobInfo or
// one of the keyed lists below) that deletes them through the virtual
// destructor. Nothing here computes a schedule: nextRunTime and beginTime
// are stored and shown exactly as the caller sets them.
//
// Every plan has three external forms:
// - XML (writeXml): one element, "planInfo" ("autoInfo" for tqTaskAuto),
//   holding the common values and then the plan's own values;
// - the data stream (write / read): the common values, then the own values;
// - the older data stream (readLegacy), which can still be read but is
//   never written.
//
// Errors: a failure of the writer or of the stream reaches the caller
// unchanged; a stream that ends early raises cpp::io::IOException. Reading
// is all or nothing: when read, readLegacy or a list reader raises, the
// object or list it was reading into keeps the contents it had before.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/io.h"
#include "corra/string.h"
#include "corra/xml.h"

// Plan kinds: the `type` of a plan and the code that tqCreateTask takes.
// PLAN_EVENT names the event plans of a strategy, which are no plan objects.
enum tqPlanType : int32_t {
    PLAN_DAILY = 0,
    PLAN_WEEKLY = 1,
    PLAN_MONTHLY = 2,
    PLAN_ONCE = 3,
    PLAN_AUTO = 4,
    PLAN_EVENT = 5
};

// How often a plan repeats within its run and for how long; the unit codes
// are the host's.
struct tqTaskRepeat {
    int32_t repeatTime = 0;
    int32_t repeatType = 0;
    int32_t durationTime = 0;
    int32_t durationType = 0;

    // The four values in order, as 32-bit integers.
    void write(cpp::io::DataOutputStream* out) const;
    void read(cpp::io::DataInputStream* in);
    // "repeatTime", "repeatType", "durationTime", "durationType" as decimal
    // texts; no element of its own.
    void writeXml(cpp::xml::XmlTextWriter* writer) const;
};

// What a plan runs: a run type and free text, both the host's.
struct tqTaskRun {
    int32_t runType = 0;
    cpp::lang::String data;

    // runType (32-bit integer), then data (text).
    void write(cpp::io::DataOutputStream* out) const;
    void read(cpp::io::DataInputStream* in);
    // "runType" as decimal text, then "data"; no element of its own.
    void writeXml(cpp::xml::XmlTextWriter* writer) const;
};

// The values every plan has. Usable on its own (it then has no own values and
// writes no element), but normally the base of one of the classes below.
class tqTaskBase {
public:
    // `type` is a tqPlanType code; every other value starts at 0 or empty.
    explicit tqTaskBase(int32_t type);
    tqTaskBase(const tqTaskBase&) = default;
    tqTaskBase& operator=(const tqTaskBase&) = default;
    virtual ~tqTaskBase();

    // The common values as named values, in this order: "type" (decimal),
    // "nextRunTime" ("---" when 0, otherwise the local date text
    // "YYYY-MM-DD HH:MM:SS"), "beginTime" (the ticks of beginTime taken as
    // local time, as a 64-bit value), then the repeat and run values.
    // A subclass opens its element, writes these, then its own values.
    virtual void writeXml(cpp::xml::XmlTextWriter* writer) const;
    // type, nextRunTime, beginTime, the repeat values, the run values; a
    // subclass appends its own values.
    virtual void write(cpp::io::DataOutputStream* out) const;
    // Reads what write wrote, `type` included: the kind field follows the
    // stream, not the object's class.
    virtual void read(cpp::io::DataInputStream* in);
    // Reads the older form; its common part is the same as read's.
    virtual void readLegacy(cpp::io::DataInputStream* in);
    // Copies every value of `other`. A subclass copies its own values too
    // and requires `other` to be of its own class: any other class raises
    // cpp::lang::ArgumentException and changes nothing.
    virtual void copyFrom(const tqTaskBase& other);

    int64_t nextRunTime = 0;  // Date ticks read as local time; 0 = none
    int32_t type = 0;         // a tqPlanType
    int64_t beginTime = 0;    // Date ticks read as local time
    tqTaskRepeat repeat;
    tqTaskRun run;
};

// Runs every `interval` days.
class tqTaskDaily : public tqTaskBase {
public:
    tqTaskDaily();

    void writeXml(cpp::xml::XmlTextWriter* writer) const override;
    void write(cpp::io::DataOutputStream* out) const override;
    void read(cpp::io::DataInputStream* in) override;
    // Same as read.
    void readLegacy(cpp::io::DataInputStream* in) override;
    void copyFrom(const tqTaskBase& other) override;

    int32_t interval = 0;
};

// Runs every `interval` weeks on the days of the mask `daysOfTheWeek`.
class tqTaskWeekly : public tqTaskBase {
public:
    tqTaskWeekly();

    void writeXml(cpp::xml::XmlTextWriter* writer) const override;
    void write(cpp::io::DataOutputStream* out) const override;
    void read(cpp::io::DataInputStream* in) override;
    // The older form has a value of no use here, then the days mask; the
    // plan then runs every week (interval 1).
    void readLegacy(cpp::io::DataInputStream* in) override;
    void copyFrom(const tqTaskBase& other) override;

    int32_t interval = 0;
    int32_t daysOfTheWeek = 0;
};

// Runs on the days of the mask `monthDay` (bit d-1 stands for day d) in the
// months of the mask `specifyMonths` (twelve bits; 4095 = every month).
class tqTaskMonthly : public tqTaskBase {
public:
    tqTaskMonthly();

    void writeXml(cpp::xml::XmlTextWriter* writer) const override;
    void write(cpp::io::DataOutputStream* out) const override;
    void read(cpp::io::DataInputStream* in) override;
    // The older form has one day number d and a value of no use here:
    // monthDay becomes the single bit ((d - 1) & 63), so day 1 gives 1 and
    // day 31 gives 1 << 30 (a number out of 1-64 wraps into that range), and
    // the plan runs in every month (4095).
    void readLegacy(cpp::io::DataInputStream* in) override;
    void copyFrom(const tqTaskBase& other) override;

    int64_t monthDay = 0;
    int32_t specifyMonths = 0;
};

// Runs once, at beginTime.
class tqTaskOnce : public tqTaskBase {
public:
    tqTaskOnce();

    void writeXml(cpp::xml::XmlTextWriter* writer) const override;
    void copyFrom(const tqTaskBase& other) override;
};

// A plan whose times the host chooses itself. Its five values travel only in
// the data stream (no XML value, no table column); the flag travels nowhere
// and is not copied.
class tqTaskAuto : public tqTaskBase {
public:
    tqTaskAuto();

    // "autoInfo" with the common values only.
    void writeXml(cpp::xml::XmlTextWriter* writer) const override;
    void write(cpp::io::DataOutputStream* out) const override;
    void read(cpp::io::DataInputStream* in) override;
    // readLegacy is the base one: the older form has no automatic values,
    // so the object keeps the ones it had.
    void copyFrom(const tqTaskBase& other) override;

    int32_t getAutoValue1() const { return autoValue1_; }
    void setAutoValue1(int32_t value) { autoValue1_ = value; }
    int64_t getAutoValue2() const { return autoValue2_; }
    void setAutoValue2(int64_t value) { autoValue2_ = value; }
    int32_t getAutoValue3() const { return autoValue3_; }
    void setAutoValue3(int32_t value) { autoValue3_ = value; }
    int32_t getAutoValue4() const { return autoValue4_; }
    void setAutoValue4(int32_t value) { autoValue4_ = value; }
    int64_t getAutoValue5() const { return autoValue5_; }
    void setAutoValue5(int64_t value) { autoValue5_ = value; }
    bool getAutoFlag() const { return autoFlag_; }
    void setAutoFlag(bool value) { autoFlag_ = value; }

private:
    int32_t autoValue1_ = 0;
    int64_t autoValue2_ = 0;
    int32_t autoValue3_ = 0;
    int32_t autoValue4_ = 0;
    int64_t autoValue5_ = 0;
    bool autoFlag_ = false;
};

// A new plan of the class of `type` (PLAN_DAILY to PLAN_AUTO), freshly
// constructed; the caller owns it. Any other code raises
// cpp::lang::ArgumentException.
tqTaskBase* tqCreateTask(int32_t type);

// A new plan of the same class as `task` with its values as copyFrom copies
// them (so the automatic plan's flag starts false); the caller owns it. A class outside this family raises
// cpp::lang::ArgumentException.
tqTaskBase* tqCloneTask(const tqTaskBase& task);

// Clones of every plan of `tasks` in order (a null pointer stays null); the
// caller owns them. When one clone fails, those made before it are deleted
// and the error passes on.
std::vector<tqTaskBase*> tqCloneTaskList(const std::vector<tqTaskBase*>& tasks);

// Deletes every plan of `tasks` (null pointers are skipped) and empties it.
void tqDeleteTaskList(std::vector<tqTaskBase*>& tasks);

// The plan count, then for each plan its kind followed by the plan's own
// write (which repeats the kind). A null plan in the list raises
// cpp::lang::ArgumentException before anything is written.
void tqWriteTaskList(cpp::io::DataOutputStream* out, const std::vector<tqTaskBase*>& tasks);

// Read what tqWriteTaskList wrote: new plans made by kind, each reading its
// own form (tqReadLegacyTaskList: its older form). On success `tasks` holds
// exactly the new plans, which the caller owns; what it held before is
// dropped without being deleted, so pass an empty vector or delete the old
// plans first. A negative count or a kind outside PLAN_DAILY to PLAN_AUTO
// raises cpp::io::IOException, as does a stream that ends early; then the
// plans read so far are deleted and `tasks` is left as it was.
void tqReadTaskList(cpp::io::DataInputStream* in, std::vector<tqTaskBase*>& tasks);
void tqReadLegacyTaskList(cpp::io::DataInputStream* in, std::vector<tqTaskBase*>& tasks);

// The smallest non-zero nextRunTime of the plans (null pointers skipped);
// 0 when the list is empty or every plan has 0.
int64_t tqGetEarliestNextRunTime(const std::vector<tqTaskBase*>& tasks);

// Keyed plan lists, three levels deep: a set of groups of entries of plans.
// Each level owns what its vector points to: destroying it deletes it,
// copying copies it deeply (nothing is shared with the copy), and reading
// replaces it (the old contents are deleted once the read has succeeded).
// Writing a null pointer raises cpp::lang::ArgumentException before
// anything is written; reading a negative count raises cpp::io::IOException.
// The older forms carry each id as a 32-bit value, widened with its sign.

// Stream: id (64-bit), then the plan list as tqWriteTaskList writes it.
struct tqTaskListEntry {
    int64_t id = 0;
    std::vector<tqTaskBase*> tasks;

    tqTaskListEntry() = default;
    tqTaskListEntry(const tqTaskListEntry& other);
    tqTaskListEntry& operator=(const tqTaskListEntry& other);
    ~tqTaskListEntry();

    void write(cpp::io::DataOutputStream* out) const;
    void read(cpp::io::DataInputStream* in);
    void readLegacy(cpp::io::DataInputStream* in);
};

// Stream: id (64-bit), the entry count (32-bit), then each entry.
struct tqTaskListGroup {
    int64_t id = 0;
    std::vector<tqTaskListEntry*> entries;

    tqTaskListGroup() = default;
    tqTaskListGroup(const tqTaskListGroup& other);
    tqTaskListGroup& operator=(const tqTaskListGroup& other);
    ~tqTaskListGroup();

    void write(cpp::io::DataOutputStream* out) const;
    void read(cpp::io::DataInputStream* in);
    void readLegacy(cpp::io::DataInputStream* in);
};

// Stream: id (64-bit), the group count (32-bit), then each group.
struct tqTaskListSet {
    int64_t id = 0;
    std::vector<tqTaskListGroup*> groups;

    tqTaskListSet() = default;
    tqTaskListSet(const tqTaskListSet& other);
    tqTaskListSet& operator=(const tqTaskListSet& other);
    ~tqTaskListSet();

    void write(cpp::io::DataOutputStream* out) const;
    void read(cpp::io::DataInputStream* in);
    void readLegacy(cpp::io::DataInputStream* in);
};
