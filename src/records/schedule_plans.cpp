/*
 * Implements the plan classes' three external forms: XML, the data stream, and the older stream
 * that can only be read. Each write puts the common values through tqTaskBase first and then the
 * subclass's own values, and each read takes them in that same order. Every read fills a copy and
 * assigns it back only at the end, so a stream that ends early raises and leaves the object
 * unchanged. tqCreateTask makes a plan from a kind code and is used by the list reader.
 * tqCloneTask picks the class from the object's real type and fills the new plan through copyFrom,
 * and the list helpers build on it.
 */
#include "records/schedule_plans.h"

#include <memory>
#include <typeinfo>

#include "core/library.h"
#include "corra/date.h"
#include "corra/exception.h"

using cpp::global::Date;
using cpp::io::DataInputStream;
using cpp::io::DataOutputStream;
using cpp::lang::ArgumentException;
using cpp::lang::String;
using cpp::xml::XmlTextWriter;

// The foundation's data streams have one 32-bit integer operation; every
// 32-bit value of the plan forms goes through it.

namespace {

// Local wall-clock ticks as the instant they name today (the offset in effect
// at that time applies).
Date localDate(int64_t localTicks) {
    // The Date starts from the current time, and only then are the local ticks set into it, so the
    // offset applied is the one for that instant.
    Date date(Date::getCurrentTime());
    date.setLocalTime(localTicks);
    return date;
}

// `other` as an object of class T. Any other class raises, before the caller
// has changed anything.
template <typename T>
const T& sameClass(const tqTaskBase& other) {
    // typeid on a polymorphic reference gives the object's real class, so the match must be exact:
    // tqTaskDaily::copyFrom given a tqTaskWeekly, or a plain tqTaskBase, raises here.
    if (typeid(other) != typeid(T)) {
        throw ArgumentException(tqLoadString(u"IDS_TASK_COPY_CLASS_MISMATCH"), u"other");
    }
    return static_cast<const T&>(other);
}

}  // namespace

// ---- tqTaskRepeat / tqTaskRun ----

void tqTaskRepeat::write(DataOutputStream* out) const {
    // The order of these four writes is the order read expects; changing either one alone breaks
    // every stream already written.
    out->writeInt32(repeatTime);
    out->writeInt32(repeatType);
    out->writeInt32(durationTime);
    out->writeInt32(durationType);
}

void tqTaskRepeat::read(DataInputStream* in) {
    tqTaskRepeat next;
    // The values are read into a local object, so a stream that ends after two values raises and
    // leaves *this untouched.
    next.repeatTime = in->readInt32();
    next.repeatType = in->readInt32();
    next.durationTime = in->readInt32();
    next.durationType = in->readInt32();
    *this = next;
}

void tqTaskRepeat::writeXml(XmlTextWriter* writer) const {
    writer->writeElementString(u"repeatTime", String::toString(repeatTime));
    writer->writeElementString(u"repeatType", String::toString(repeatType));
    writer->writeElementString(u"durationTime", String::toString(durationTime));
    writer->writeElementString(u"durationType", String::toString(durationType));
}

void tqTaskRun::write(DataOutputStream* out) const {
    out->writeInt32(runType);
    out->writeString(data);
}

void tqTaskRun::read(DataInputStream* in) {
    tqTaskRun next;
    next.runType = in->readInt32();
    next.data = in->readString();
    *this = next;
}

void tqTaskRun::writeXml(XmlTextWriter* writer) const {
    writer->writeElementString(u"runType", String::toString(runType));
    writer->writeElementString(u"data", data);
}

// ---- tqTaskBase ----

tqTaskBase::tqTaskBase(int32_t type) : type(type) {}

tqTaskBase::~tqTaskBase() = default;

void tqTaskBase::writeXml(XmlTextWriter* writer) const {
    writer->writeElementString(u"type", String::toString(type));
    // 0 means there is no next run, so it is shown as "---" rather than as the date of tick 0.
    if (nextRunTime == 0) {
        writer->writeElementString(u"nextRunTime", u"---");
    } else {
        writer->writeElementString(u"nextRunTime",
                                   localDate(nextRunTime).toString(cpp::global::FullDatePattern(2)));
    }
    writer->writeElementString(u"beginTime", localDate(beginTime).getTicks());
    repeat.writeXml(writer);
    run.writeXml(writer);
}

void tqTaskBase::write(DataOutputStream* out) const {
    // The kind is written first, so inside a list written by tqWriteTaskList it appears twice: the
    // list writer puts it once before this call.
    out->writeInt32(type);
    out->writeInt64(nextRunTime);
    out->writeInt64(beginTime);
    repeat.write(out);
    run.write(out);
}

// Reads into a copy of the common part, so a short stream changes nothing.
void tqTaskBase::read(DataInputStream* in) {
    // This copies only the base part of a subclass object, so the subclass's own values are
    // neither read nor disturbed here.
    tqTaskBase next(*this);
    // The kind comes from the stream, so after this the field can differ from the object's class.
    next.type = in->readInt32();
    next.nextRunTime = in->readInt64();
    next.beginTime = in->readInt64();
    next.repeat.read(in);
    next.run.read(in);
    // Qualified so that only the base part is assigned; a subclass's own values stay as they were.
    tqTaskBase::operator=(next);
}

void tqTaskBase::readLegacy(DataInputStream* in) {
    tqTaskBase::read(in);
}

void tqTaskBase::copyFrom(const tqTaskBase& other) {
    // The base copies every common value and checks no class; the class checks live in the
    // subclasses.
    tqTaskBase::operator=(other);
}

// ---- the subclasses ----
//
// Each read works on a copy of the whole object and assigns it back at the
// end, so that a stream that ends inside the own values leaves the object as
// it was.

tqTaskDaily::tqTaskDaily() : tqTaskBase(PLAN_DAILY) {}

void tqTaskDaily::writeXml(XmlTextWriter* writer) const {
    writer->writeStartElement(u"planInfo");
    tqTaskBase::writeXml(writer);
    writer->writeElementString(u"interval", String::toString(interval));
    writer->writeEndElement();
}

void tqTaskDaily::write(DataOutputStream* out) const {
    // The base part goes first, then interval, which is exactly the order read takes them in.
    tqTaskBase::write(out);
    out->writeInt32(interval);
}

void tqTaskDaily::read(DataInputStream* in) {
    // A copy of the whole object; next.tqTaskBase::read fills its base part, and *this changes
    // only at the final assignment.
    tqTaskDaily next(*this);
    next.tqTaskBase::read(in);
    next.interval = in->readInt32();
    *this = next;
}

void tqTaskDaily::readLegacy(DataInputStream* in) {
    tqTaskDaily::read(in);
}

// sameClass raises before the assignment, so a mismatched class leaves *this as it was.
void tqTaskDaily::copyFrom(const tqTaskBase& other) {
    *this = sameClass<tqTaskDaily>(other);
}

tqTaskWeekly::tqTaskWeekly() : tqTaskBase(PLAN_WEEKLY) {}

void tqTaskWeekly::writeXml(XmlTextWriter* writer) const {
    writer->writeStartElement(u"planInfo");
    tqTaskBase::writeXml(writer);
    writer->writeElementString(u"interval", String::toString(interval));
    writer->writeElementString(u"daysOfTheWeek", String::toString(daysOfTheWeek));
    writer->writeEndElement();
}

void tqTaskWeekly::write(DataOutputStream* out) const {
    tqTaskBase::write(out);
    out->writeInt32(interval);
    out->writeInt32(daysOfTheWeek);
}

void tqTaskWeekly::read(DataInputStream* in) {
    tqTaskWeekly next(*this);
    next.tqTaskBase::read(in);
    next.interval = in->readInt32();
    next.daysOfTheWeek = in->readInt32();
    *this = next;
}

void tqTaskWeekly::readLegacy(DataInputStream* in) {
    tqTaskWeekly next(*this);
    next.tqTaskBase::readLegacy(in);
    // The value is read only to move past it. interval is then fixed at 1, so a legacy weekly plan
    // runs every week.
    in->readInt32();  // no longer used
    next.interval = 1;
    next.daysOfTheWeek = in->readInt32();
    *this = next;
}

void tqTaskWeekly::copyFrom(const tqTaskBase& other) {
    *this = sameClass<tqTaskWeekly>(other);
}

tqTaskMonthly::tqTaskMonthly() : tqTaskBase(PLAN_MONTHLY) {}

void tqTaskMonthly::writeXml(XmlTextWriter* writer) const {
    writer->writeStartElement(u"planInfo");
    tqTaskBase::writeXml(writer);
    writer->writeElementString(u"monthDay", String::toString(monthDay));
    writer->writeElementString(u"specifyMonths", String::toString(specifyMonths));
    writer->writeEndElement();
}

void tqTaskMonthly::write(DataOutputStream* out) const {
    tqTaskBase::write(out);
    // monthDay is the 64-bit day mask and specifyMonths the 32-bit month mask; read takes them in
    // this order and at these widths.
    out->writeInt64(monthDay);
    out->writeInt32(specifyMonths);
}

void tqTaskMonthly::read(DataInputStream* in) {
    tqTaskMonthly next(*this);
    next.tqTaskBase::read(in);
    next.monthDay = in->readInt64();
    next.specifyMonths = in->readInt32();
    *this = next;
}

void tqTaskMonthly::readLegacy(DataInputStream* in) {
    tqTaskMonthly next(*this);
    next.tqTaskBase::readLegacy(in);
    // Unsigned arithmetic: any day number, 0 and negative ones included,
    // gives one bit of the 64 without overflow.
    const uint32_t day = static_cast<uint32_t>(in->readInt32());
    // Worked values: day 1 gives bit 0, which is 1. Day 0 wraps to (0xFFFFFFFF & 63) = 63, the
    // sign bit of the int64. Day 65 gives 64 & 63 = 0, the same as day 1.
    next.monthDay = static_cast<int64_t>(uint64_t{1} << ((day - 1u) & 63u));
    in->readInt32();  // no longer used
    // Twelve bits set, so the plan runs in every month.
    next.specifyMonths = 4095;
    *this = next;
}

void tqTaskMonthly::copyFrom(const tqTaskBase& other) {
    *this = sameClass<tqTaskMonthly>(other);
}

// A once plan has no own values, so its write, read and readLegacy are the base ones.
tqTaskOnce::tqTaskOnce() : tqTaskBase(PLAN_ONCE) {}

void tqTaskOnce::writeXml(XmlTextWriter* writer) const {
    writer->writeStartElement(u"planInfo");
    tqTaskBase::writeXml(writer);
    writer->writeEndElement();
}

void tqTaskOnce::copyFrom(const tqTaskBase& other) {
    *this = sameClass<tqTaskOnce>(other);
}

tqTaskAuto::tqTaskAuto() : tqTaskBase(PLAN_AUTO) {}

void tqTaskAuto::writeXml(XmlTextWriter* writer) const {
    // The element is "autoInfo" rather than "planInfo", and only the common values go in it.
    writer->writeStartElement(u"autoInfo");
    tqTaskBase::writeXml(writer);
    writer->writeEndElement();
}

void tqTaskAuto::write(DataOutputStream* out) const {
    // The five own values follow the common part at mixed widths (32, 64, 32, 32, 64 bits); read
    // must match this pattern exactly.
    tqTaskBase::write(out);
    out->writeInt32(autoValue1_);
    out->writeInt64(autoValue2_);
    out->writeInt32(autoValue3_);
    out->writeInt32(autoValue4_);
    out->writeInt64(autoValue5_);
}

void tqTaskAuto::read(DataInputStream* in) {
    tqTaskAuto next(*this);
    next.tqTaskBase::read(in);
    next.autoValue1_ = in->readInt32();
    next.autoValue2_ = in->readInt64();
    next.autoValue3_ = in->readInt32();
    next.autoValue4_ = in->readInt32();
    next.autoValue5_ = in->readInt64();
    *this = next;
}

void tqTaskAuto::copyFrom(const tqTaskBase& other) {
    const tqTaskAuto& source = sameClass<tqTaskAuto>(other);
    // The assignment below also copies the flag, so this object's own flag is saved first and put
    // back afterwards. The flag is therefore never taken from `other`.
    const bool flag = autoFlag_;
    *this = source;
    autoFlag_ = flag;
}

// ---- factory and list helpers ----

tqTaskBase* tqCreateTask(int32_t type) {
    // readTasks range-checks the kind before calling, so the default case here matters only to
    // other callers.
    switch (type) {
        case PLAN_DAILY: return new tqTaskDaily;
        case PLAN_WEEKLY: return new tqTaskWeekly;
        case PLAN_MONTHLY: return new tqTaskMonthly;
        case PLAN_ONCE: return new tqTaskOnce;
        case PLAN_AUTO: return new tqTaskAuto;
        default:
            throw ArgumentException(String::format(tqLoadString(u"IDS_UNKNOWN_PLAN_TYPE"), type), u"type");
    }
}

// Chosen by the object's class, not by its `type` field: a read may have
// given the field a kind other than the class's.
tqTaskBase* tqCloneTask(const tqTaskBase& task) {
    // The class is matched exactly, so a class derived from one of these matches none of them and
    // raises.
    const std::type_info& cls = typeid(task);
    std::unique_ptr<tqTaskBase> clone;
    if (cls == typeid(tqTaskDaily)) {
        clone.reset(new tqTaskDaily);
    } else if (cls == typeid(tqTaskWeekly)) {
        clone.reset(new tqTaskWeekly);
    } else if (cls == typeid(tqTaskMonthly)) {
        clone.reset(new tqTaskMonthly);
    } else if (cls == typeid(tqTaskOnce)) {
        clone.reset(new tqTaskOnce);
    } else if (cls == typeid(tqTaskAuto)) {
        clone.reset(new tqTaskAuto);
    } else if (cls == typeid(tqTaskBase)) {
        // A plain base object is built with the source's kind; copyFrom then overwrites every
        // value anyway.
        clone.reset(new tqTaskBase(task.type));
    } else {
        throw ArgumentException(tqLoadString(u"IDS_TASK_CLASS_UNKNOWN"), u"task");
    }
    // The clone's class equals the source's, so the subclass's sameClass check passes. A new
    // tqTaskAuto keeps its default false flag, because copyFrom does not copy the flag.
    clone->copyFrom(task);
    // Ownership passes to the caller only after copyFrom succeeds; if it raises, the unique_ptr
    // deletes the clone.
    return clone.release();
}

std::vector<tqTaskBase*> tqCloneTaskList(const std::vector<tqTaskBase*>& tasks) {
    std::vector<tqTaskBase*> clones;
    clones.reserve(tasks.size());
    try {
        for (const tqTaskBase* task : tasks) {
            // A null pointer is copied as a null pointer, so the result keeps the input's
            // positions.
            clones.push_back(task == nullptr ? nullptr : tqCloneTask(*task));
        }
    } catch (...) {
        // The clones made before the failure are deleted so the caller owns nothing, then the
        // error passes on.
        tqDeleteTaskList(clones);
        throw;
    }
    return clones;
}

void tqDeleteTaskList(std::vector<tqTaskBase*>& tasks) {
    for (tqTaskBase* task : tasks) delete task;
    tasks.clear();
}

int64_t tqGetEarliestNextRunTime(const std::vector<tqTaskBase*>& tasks) {
    int64_t earliest = 0;
    for (const tqTaskBase* task : tasks) {
        // A plan whose nextRunTime is 0 has no next run and is skipped, so 0 never wins as the
        // smallest. Example: times {0, 500, 300} give 300.
        if (task == nullptr || task->nextRunTime == 0) continue;
        if (earliest == 0 || task->nextRunTime < earliest) earliest = task->nextRunTime;
    }
    return earliest;
}
