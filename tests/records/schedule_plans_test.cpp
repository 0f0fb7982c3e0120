/*
 * Tests the schedule plan records: daily, weekly, monthly, once and automatic plans, the plain
 * base class, plain lists of plans and the keyed set, group and entry tree that holds such lists.
 * Helpers build plans whose values come from a seed, turn any plan into one comparable line of
 * text, and build expected byte streams value by value through the same stream writer the records
 * use. Each test then checks one part against those expectations: the XML form, the current and
 * older binary forms, the factory, clones and copies, list reading and writing, and the earliest
 * next run time. Reads that fail are expected to leave their target unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corra/io.h"
#include "corra/xml.h"
#include "kelvo_test/catalogue.h"
#include "kelvo_test/files.h"
#include "records/schedule_plans.h"

namespace {

using cpp::io::ByteArrayInputStream;
using cpp::io::ByteArrayOutputStream;
using cpp::io::IOException;
using cpp::lang::ArgumentException;
using cpp::lang::String;
using cpp::xml::StringXmlTextWriter;
using Bytes = std::vector<uint8_t>;
using TaskPtr = std::unique_ptr<tqTaskBase>;

// 2024-03-05 06:07:08 counted as if local time were UTC.
constexpr int64_t kMarch5 = 1709618828000000LL;

// The error texts come from the catalogue, so it is open for every test.
class SchedulePlans : public kelvo::test::CatalogueTest {};

// ---- building plans and describing them ----

// Seed 0 leaves every number 0; seed s gives the next run s seconds after
// kMarch5, the begin time 100 * s, the repeat values s+1 to s+4 and the run
// type s+5.
void setBase(tqTaskBase& t, int32_t seed, const char* data) {
    t.run.data = String::fromUtf8(data);
    // The early return leaves every number as the class's constructor set it, and Values::seeded
    // writes all zeros for seed 0 to match.
    if (seed == 0) return;
    // Times count microseconds, so seed 7 gives kMarch5 + 7000000, seven seconds later, which the
    // XML test expects as the text ending 06:07:15.
    t.nextRunTime = kMarch5 + seed * 1000000LL;
    t.beginTime = 100 * seed;
    t.repeat.repeatTime = seed + 1;
    t.repeat.repeatType = seed + 2;
    t.repeat.durationTime = seed + 3;
    t.repeat.durationType = seed + 4;
    t.run.runType = seed + 5;
}

// Each builder returns the concrete plan behind a base-class owner and leaves the kind field as
// the constructor sets it; the XML cases expect 0 for daily up to 4 for automatic.
TaskPtr daily(int32_t interval, int32_t seed = 0, const char* data = "") {
    auto t = std::make_unique<tqTaskDaily>();
    setBase(*t, seed, data);
    t->interval = interval;
    return t;
}

TaskPtr weekly(int32_t interval, int32_t days, int32_t seed = 0, const char* data = "") {
    auto t = std::make_unique<tqTaskWeekly>();
    setBase(*t, seed, data);
    t->interval = interval;
    t->daysOfTheWeek = days;
    return t;
}

// The day set is 64 bits wide, and several cases set bit 63 as well, so the sign has to survive
// every form.
TaskPtr monthly(int64_t days, int32_t months, int32_t seed = 0, const char* data = "") {
    auto t = std::make_unique<tqTaskMonthly>();
    setBase(*t, seed, data);
    t->monthDay = days;
    t->specifyMonths = months;
    return t;
}

TaskPtr once(int32_t seed = 0, const char* data = "") {
    auto t = std::make_unique<tqTaskOnce>();
    setBase(*t, seed, data);
    return t;
}

// The second and fifth values lie outside the 32-bit range so that 64-bit writing is checked; seed
// 11 gives 22, 9000000011, -11, 25 and -9000000011, as the automatic stream case expects.
TaskPtr automatic(int32_t seed = 0, bool flag = false) {
    auto t = std::make_unique<tqTaskAuto>();
    setBase(*t, seed, "auto");
    t->setAutoValue1(seed + 11);
    t->setAutoValue2(9000000000LL + seed);
    t->setAutoValue3(-seed);
    t->setAutoValue4(seed + 14);
    t->setAutoValue5(-9000000000LL - seed);
    t->setAutoFlag(flag);
    return t;
}

// Every value of a plan, with its class, as one comparable text.
std::string describe(const tqTaskBase* t) {
    // Null gets its own text so lists holding null pointers can still be described and compared.
    if (t == nullptr) return "null";
    std::string s;
    const auto add = [&s](const char* name, long long v) { s += std::string(" ") + name + "=" + std::to_string(v); };
    // The casts are tried in this order, so a class derived from one of these five is described as
    // that class, while a plain tqTaskBase falls through to "base".
    if (const auto* d = dynamic_cast<const tqTaskDaily*>(t)) {
        s = "daily";
        add("interval", d->interval);
    } else if (const auto* w = dynamic_cast<const tqTaskWeekly*>(t)) {
        s = "weekly";
        add("interval", w->interval);
        add("days", w->daysOfTheWeek);
    } else if (const auto* m = dynamic_cast<const tqTaskMonthly*>(t)) {
        s = "monthly";
        add("monthDay", m->monthDay);
        add("months", m->specifyMonths);
    } else if (dynamic_cast<const tqTaskOnce*>(t) != nullptr) {
        s = "once";
    } else if (const auto* a = dynamic_cast<const tqTaskAuto*>(t)) {
        s = "auto";
        add("v1", a->getAutoValue1());
        add("v2", a->getAutoValue2());
        add("v3", a->getAutoValue3());
        add("v4", a->getAutoValue4());
        add("v5", a->getAutoValue5());
        add("flag", a->getAutoFlag());
    } else {
        s = "base";
    }
    // The common values always come after the class's own values, which lets CloneAndCopyFrom cut
    // the class part away at " type=".
    add("type", t->type);
    add("next", t->nextRunTime);
    add("begin", t->beginTime);
    add("rt", t->repeat.repeatTime);
    add("rty", t->repeat.repeatType);
    add("dt", t->repeat.durationTime);
    add("dty", t->repeat.durationType);
    add("run", t->run.runType);
    // The data text comes last and unquoted; empty data leaves "data=" with nothing after it.
    s += " data=" + t->run.data.toUtf8();
    return s;
}

std::string describe(const std::vector<tqTaskBase*>& tasks) {
    std::string s;
    for (const tqTaskBase* t : tasks) s += "[" + describe(t) + "]";
    return s;
}

// Owns the plans of a raw list for the length of a test.
struct TaskList {
    std::vector<tqTaskBase*> tasks;
    TaskList() = default;
    // Ownership moves from each unique_ptr into the raw vector, so the destructor's
    // tqDeleteTaskList is the only place these plans are freed.
    explicit TaskList(std::vector<TaskPtr> owned) {
        for (auto& t : owned) tasks.push_back(t.release());
    }
    // The lists in EarliestNextRunTime and WritingANullPlanRaisesBeforeWriting hold null pointers,
    // so tqDeleteTaskList is expected to cope with them.
    ~TaskList() { tqDeleteTaskList(tasks); }
    // Copying is removed because two copies would both free the same raw pointers.
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;
};

// Collects up to five plans in argument order and skips the null defaults, so a short call gives a
// short vector.
std::vector<TaskPtr> plans(TaskPtr a, TaskPtr b = nullptr, TaskPtr c = nullptr, TaskPtr d = nullptr,
                           TaskPtr e = nullptr) {
    std::vector<TaskPtr> v;
    // Taking pointers to the parameters lets each owner be moved out, not copied.
    for (TaskPtr* p : {&a, &b, &c, &d, &e}) {
        if (*p) v.push_back(std::move(*p));
    }
    return v;
}

// ---- expected stream contents, value by value ----

class Values {
public:
    // Every value goes through the stream's own writer, so the expected bytes share the encoding
    // of the code under test without any byte literals.
    Values& i32(int32_t v) { out_.writeInt32(v); return *this; }
    Values& i64(int64_t v) { out_.writeInt64(v); return *this; }
    Values& text(const char* v) { out_.writeString(String::fromUtf8(v)); return *this; }
    // The common part: type, next run, begin, four repeat values, run type, data.
    Values& base(int32_t type, int64_t next, int64_t begin, int32_t r1, int32_t r2, int32_t r3, int32_t r4,
                 int32_t run, const char* data) {
        // Field order of the common part: kind and the run type as 32-bit values, both times as
        // 64-bit values, the four repeat values as 32-bit values, then the data string.
        return i32(type).i64(next).i64(begin).i32(r1).i32(r2).i32(r3).i32(r4).i32(run).text(data);
    }
    // The common part as setBase fills it for `seed`.
    Values& seeded(int32_t type, int32_t seed, const char* data) {
        // Matches setBase, where seed 0 leaves every number at 0.
        if (seed == 0) return base(type, 0, 0, 0, 0, 0, 0, 0, data);
        return base(type, kMarch5 + seed * 1000000LL, 100 * seed, seed + 1, seed + 2, seed + 3, seed + 4,
                    seed + 5, data);
    }
    // This is a reference into the owned stream, so it must be copied or used up before the Values
    // object goes away.
    const Bytes& bytes() const { return out_.getBytes(); }

private:
    ByteArrayOutputStream out_;
};

Bytes written(const tqTaskBase& t) {
    ByteArrayOutputStream out;
    t.write(&out);
    return out.getBytes();
}

std::string xmlOf(const tqTaskBase& t) {
    StringXmlTextWriter writer;
    t.writeXml(&writer);
    return writer.getText().toUtf8();
}

// ---- XML ----

TEST_F(SchedulePlans, XmlFormOfEveryClass) {
    // The zone is fixed because the XML times depend on local time, as XmlTimesAreLocal shows.
    kelvo::test::ScopedTimeZone utc("UTC", "UTC0");
    // A next run time of 0 is written as the text "---", and empty data as the empty element
    // <data/>.
    const auto zero = [](const char* type, const char* data = "<data/>") {
        return std::string("<type>") + type +
               "</type><nextRunTime>---</nextRunTime><beginTime>0</beginTime><repeatTime>0</repeatTime>"
               "<repeatType>0</repeatType><durationTime>0</durationTime><durationType>0</durationType>"
               "<runType>0</runType>" + data;
    };
    // seed 7: next run 2024-03-05 06:07:15, begin 700, repeat 8 9 10 11, run 12.
    const std::string seven =
        "<nextRunTime>2024-03-05 06:07:15</nextRunTime><beginTime>700</beginTime><repeatTime>8</repeatTime>"
        "<repeatType>9</repeatType><durationTime>10</durationTime><durationType>11</durationType>"
        "<runType>12</runType>";
    struct Case {
        const char* what;
        std::function<TaskPtr()> make;
        std::string expected;
    };
    // Four plan classes write a planInfo element and the automatic plan writes autoInfo; a bare
    // base writes its values with no enclosing element.
    const Case cases[] = {
        {"daily, defaults", [] { return daily(0); },
         "<planInfo>" + zero("0") + "<interval>0</interval></planInfo>"},
        {"weekly, defaults", [] { return weekly(0, 0); },
         "<planInfo>" + zero("1") + "<interval>0</interval><daysOfTheWeek>0</daysOfTheWeek></planInfo>"},
        {"monthly, defaults", [] { return monthly(0, 0); },
         "<planInfo>" + zero("2") + "<monthDay>0</monthDay><specifyMonths>0</specifyMonths></planInfo>"},
        {"once, defaults", [] { return once(); }, "<planInfo>" + zero("3") + "</planInfo>"},
        {"auto, defaults", [] { return automatic(); },
         "<autoInfo>" + zero("4", "<data>auto</data>") + "</autoInfo>"},
        {"base alone: values, no element", [] { return std::make_unique<tqTaskBase>(3); }, zero("3")},
        {"daily with markup and non-ASCII data", [] { return daily(2, 7, "Plan <\"Ü\"> & 東京"); },
         "<planInfo><type>0</type>" + seven + "<data>Plan &lt;\"Ü\"&gt; &amp; 東京</data>"
         "<interval>2</interval></planInfo>"},
        {"weekly with values", [] { return weekly(3, 62, 7, "w"); },
         "<planInfo><type>1</type>" + seven + "<data>w</data><interval>3</interval>"
         "<daysOfTheWeek>62</daysOfTheWeek></planInfo>"},
        {"monthly, days 1 and 32, sign bit", [] { return monthly(INT64_MIN | 0x80000001LL, 4095, 7, "m"); },
         "<planInfo><type>2</type>" + seven + "<data>m</data><monthDay>-9223372034707292159</monthDay>"
         "<specifyMonths>4095</specifyMonths></planInfo>"},
        {"auto: no own value in XML", [] { return automatic(7, true); },
         "<autoInfo><type>4</type>" + seven + "<data>auto</data></autoInfo>"},
    };
    // make() builds a new plan for each case, and the temporary owner frees it at the end of the
    // statement.
    for (const Case& c : cases) EXPECT_EQ(xmlOf(*c.make()), c.expected) << c.what;
}

// Both times are local wall-clock values: the begin time is written as the
// instant it names, the next run time as its own wall-clock text.
TEST_F(SchedulePlans, XmlTimesAreLocal) {
    // "JST-9" is the POSIX form of a zone nine hours ahead of UTC.
    kelvo::test::ScopedTimeZone tokyo("Asia/Tokyo", "JST-9");
    TaskPtr t = once();
    t->nextRunTime = kMarch5;
    t->beginTime = kMarch5;
    // 9 * 3600 * 1000000 = 32400000000 microseconds.
    const int64_t nineHours = 9LL * 3600 * 1000000;
    // The next run time comes out as the same wall-clock text UTC gave, while the begin time comes
    // out nine hours earlier as a number, kMarch5 - 32400000000.
    EXPECT_EQ(xmlOf(*t),
              "<planInfo><type>3</type><nextRunTime>2024-03-05 06:07:08</nextRunTime><beginTime>" +
                  std::to_string(kMarch5 - nineHours) +
                  "</beginTime><repeatTime>0</repeatTime><repeatType>0</repeatType><durationTime>0</durationTime>"
                  "<durationType>0</durationType><runType>0</runType><data/></planInfo>");
    // With both times at 0 the next run turns into "---" and the begin time into -32400000000, so
    // only the begin element is looked for.
    t->nextRunTime = 0;
    t->beginTime = 0;
    EXPECT_NE(xmlOf(*t).find("<beginTime>" + std::to_string(-nineHours) + "</beginTime>"), std::string::npos);
}

// ---- data streams of single plans ----

struct StreamCase {
    const char* what;
    std::function<TaskPtr()> make;
    Bytes expected;
};

// This table is shared by the round-trip test and the truncation test; make() gives a fresh plan
// each time, and the expected bytes are built without touching the plan's own writer.
std::vector<StreamCase> streamCases() {
    // Each expected stream is the common part under the class's kind, then the class's own values
    // in field order; the automatic plan's flag never appears in it.
    return {
        {"daily", [] { return daily(5, 7, "Ü<&>"); }, Values().seeded(0, 7, "Ü<&>").i32(5).bytes()},
        {"weekly", [] { return weekly(2, 62, 8, "w"); }, Values().seeded(1, 8, "w").i32(2).i32(62).bytes()},
        {"monthly", [] { return monthly(INT64_MIN | 16384, 4095, 9, ""); },
         Values().seeded(2, 9, "").i64(INT64_MIN | 16384).i32(4095).bytes()},
        {"once", [] { return once(10, "o"); }, Values().seeded(3, 10, "o").bytes()},
        {"auto (flag not written)", [] { return automatic(11, true); },
         Values().seeded(4, 11, "auto").i32(22).i64(9000000011LL).i32(-11).i32(25).i64(-9000000011LL).bytes()},
        {"base alone", [] { TaskPtr t(new tqTaskBase(3)); setBase(*t, 3, "b"); return t; },
         Values().seeded(3, 3, "b").bytes()},
    };
}

TEST_F(SchedulePlans, CurrentStreamFormAndRoundTrip) {
    for (const StreamCase& c : streamCases()) {
        const TaskPtr original = c.make();
        EXPECT_EQ(written(*original), c.expected) << c.what;

        // Read into a fresh object of the same class: every value comes back
        // (the auto plan's flag is not in the stream and stays false).
        const tqTaskBase& o = *original;
        // A plain base has no kind of its own (its 3 would make a once plan), so it is built
        // directly; every other plan comes from the factory by its kind field.
        TaskPtr fresh(typeid(o) == typeid(tqTaskBase) ? new tqTaskBase(0) : tqCreateTask(o.type));
        ByteArrayInputStream in(c.expected);
        fresh->read(&in);
        // Nothing may be left over: read consumes exactly what write produced.
        EXPECT_EQ(in.remaining(), 0u) << c.what;
        std::string expected = describe(original.get());
        // The flag is cleared on the original, since the stream does not carry it and the fresh
        // plan starts with it false.
        if (auto* a = dynamic_cast<tqTaskAuto*>(original.get())) {
            a->setAutoFlag(false);
            expected = describe(original.get());
        }
        EXPECT_EQ(describe(fresh.get()), expected) << c.what;
    }
}

// A stream that ends anywhere inside a plan raises and leaves the plan as it
// was, for the current and the older form.
TEST_F(SchedulePlans, TruncatedPlanRaisesAndChangesNothing) {
    for (const StreamCase& c : streamCases()) {
        for (bool legacy : {false, true}) {
            // The older form may be shorter: it ends where readLegacy stops.
            std::size_t length = c.expected.size();
            // The older form can be shorter than the current one, so its length is found by
            // letting readLegacy read the full stream and subtracting what it leaves unread.
            if (legacy) {
                ByteArrayInputStream whole(c.expected);
                c.make()->readLegacy(&whole);
                length -= whole.remaining();
            }
            // Each proper prefix is tried, from empty up to one byte short of the whole.
            for (std::size_t cut = 0; cut < length; ++cut) {
                TaskPtr target = c.make();
                // No stream holds 42, so a read that stored the next run time before failing would
                // change the description.
                target->nextRunTime = 42;
                const std::string before = describe(target.get());
                // Only the first cut bytes of the expected stream are readable.
                ByteArrayInputStream in(c.expected.data(), cut);
                if (legacy) {
                    EXPECT_THROW(target->readLegacy(&in), IOException) << c.what << " cut " << cut;
                } else {
                    EXPECT_THROW(target->read(&in), IOException) << c.what << " cut " << cut;
                }
                // An unchanged description means the read checks that every value is there before
                // it assigns any of them.
                EXPECT_EQ(describe(target.get()), before) << c.what << " cut " << cut;
            }
        }
    }
}

// The kind field follows the stream, not the object's class.
TEST_F(SchedulePlans, ReadTakesTheKindFromTheStream) {
    tqTaskDaily t;
    // The stream names kind 2 while the object is a daily plan; the following 9 is still read as
    // the daily interval.
    ByteArrayInputStream in(Values().base(2, 0, 0, 0, 0, 0, 0, 0, "").i32(9).bytes());
    t.read(&in);
    EXPECT_EQ(t.type, 2);
    EXPECT_EQ(t.interval, 9);
}

TEST_F(SchedulePlans, OlderStreamForm) {
    struct Case {
        const char* what;
        std::function<TaskPtr()> make;
        Bytes stream;
        std::string expected;
    };
    // Common values 1 to 5 and data "x" mark which fields the older reader fills.
    const std::string base = " next=0 begin=0 rt=1 rty=2 dt=3 dty=4 run=5 data=x";
    const auto common = [](int32_t type) { return Values().base(type, 0, 0, 1, 2, 3, 4, 5, "x"); };
    // Older daily and once forms match the current ones. The older weekly form drops its first
    // value and sets the interval to 1. The older monthly day d becomes bit (d - 1) mod 64, the
    // second value is ignored and months become 4095: 15 gives 1 << 14 = 16384, 0 gives bit 63, -1
    // gives bit 62.
    const Case cases[] = {
        {"daily: as the current form", [] { return daily(0); }, common(0).i32(6).bytes(),
         "daily interval=6 type=0" + base},
        {"weekly 5, 62: first value dropped, every week", [] { return weekly(0, 0); },
         common(1).i32(5).i32(62).bytes(), "weekly interval=1 days=62 type=1" + base},
        {"monthly day 15", [] { return monthly(0, 0); }, common(2).i32(15).i32(99).bytes(),
         "monthly monthDay=16384 months=4095 type=2" + base},
        {"monthly day 1", [] { return monthly(0, 0); }, common(2).i32(1).i32(0).bytes(),
         "monthly monthDay=1 months=4095 type=2" + base},
        {"monthly day 31", [] { return monthly(0, 0); }, common(2).i32(31).i32(0).bytes(),
         "monthly monthDay=1073741824 months=4095 type=2" + base},
        {"monthly day 32", [] { return monthly(0, 0); }, common(2).i32(32).i32(0).bytes(),
         "monthly monthDay=2147483648 months=4095 type=2" + base},
        {"monthly day 64: the top bit", [] { return monthly(0, 0); }, common(2).i32(64).i32(0).bytes(),
         "monthly monthDay=-9223372036854775808 months=4095 type=2" + base},
        {"monthly day 0 wraps to the top bit", [] { return monthly(0, 0); }, common(2).i32(0).i32(0).bytes(),
         "monthly monthDay=-9223372036854775808 months=4095 type=2" + base},
        {"monthly day -1 wraps", [] { return monthly(0, 0); }, common(2).i32(-1).i32(0).bytes(),
         "monthly monthDay=4611686018427387904 months=4095 type=2" + base},
        {"once", [] { return once(); }, common(3).bytes(), "once type=3" + base},
        {"auto: keeps its values", [] { return automatic(); }, common(4).bytes(),
         "auto v1=11 v2=9000000000 v3=0 v4=14 v5=-9000000000 flag=0 type=4" + base},
    };
    for (const Case& c : cases) {
        TaskPtr t = c.make();
        ByteArrayInputStream in(c.stream);
        // The automatic plan reads only the common part, so its own values stay as automatic() set
        // them for seed 0.
        t->readLegacy(&in);
        EXPECT_EQ(in.remaining(), 0u) << c.what;
        EXPECT_EQ(describe(t.get()), c.expected) << c.what;
    }
    // A fresh automatic plan read from the older form keeps its zeros.
    tqTaskAuto fresh;
    // A default-built automatic plan holds zeros, and the older form leaves them alone.
    ByteArrayInputStream in(common(4).bytes());
    fresh.readLegacy(&in);
    EXPECT_EQ(describe(&fresh), "auto v1=0 v2=0 v3=0 v4=0 v5=0 flag=0 type=4" + base);
}

// ---- factory, copies ----

TEST_F(SchedulePlans, FactoryByKind) {
    const char* const names[] = {"daily", "weekly", "monthly", "once", "auto"};
    // names[kind] relies on the kinds running without gaps from PLAN_DAILY at 0 up to PLAN_AUTO.
    for (int32_t kind = PLAN_DAILY; kind <= PLAN_AUTO; ++kind) {
        TaskPtr t(tqCreateTask(kind));
        ASSERT_NE(t, nullptr);
        // The first word of a description is its class name.
        EXPECT_EQ(describe(t.get()).substr(0, describe(t.get()).find(' ')), names[kind]);
        EXPECT_EQ(t->type, kind);
    }
    // PLAN_EVENT is a known kind with no plan class, while -1 and 1000 lie outside every kind;
    // each has to raise ArgumentException with the kind in its message.
    for (int32_t kind : {int32_t{PLAN_EVENT}, -1, 1000}) {
        try {
            // The delete frees the plan if the call ever returns one, and the failure line below
            // then reports it.
            delete tqCreateTask(kind);
            ADD_FAILURE() << "no error for kind " << kind;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.getMessage().toUtf8(), "There is no schedule plan of type " + std::to_string(kind) + ".");
            EXPECT_EQ(e.getArgumentName().toUtf8(), "type");
        }
    }
}

TEST_F(SchedulePlans, CloneAndCopyFrom) {
    std::vector<TaskPtr> originals;
    originals.push_back(daily(3, 1, "d"));
    originals.push_back(weekly(2, 5, 2, "w"));
    originals.push_back(monthly(1 << 14, 7, 3, "m"));
    originals.push_back(once(4, "o"));
    originals.push_back(automatic(5, true));
    // A base of kind 2 has to clone as a base and not as a monthly plan.
    originals.push_back(TaskPtr(new tqTaskBase(2)));
    // A plan whose kind field differs from its class still clones as its class.
    originals.push_back(daily(9));
    // The clone has to follow the dynamic class, daily here, and not the kind field.
    originals.back()->type = PLAN_MONTHLY;
    for (const TaskPtr& original : originals) {
        TaskPtr clone(tqCloneTask(*original));
        // The automatic plan's flag is not copied.
        if (auto* a = dynamic_cast<tqTaskAuto*>(original.get())) a->setAutoFlag(false);
        EXPECT_NE(clone.get(), original.get());
        const tqTaskBase& c = *clone;
        const tqTaskBase& o = *original;
        // typeid on references compares the dynamic classes.
        EXPECT_TRUE(typeid(c) == typeid(o)) << describe(&o);
        EXPECT_EQ(describe(clone.get()), describe(original.get()));
        // A change to the clone's data has to leave the original's description as it was, so the
        // data is not shared.
        clone->run.data = String(u"changed");
        EXPECT_NE(describe(clone.get()), describe(original.get()));
    }

    // copyFrom of an automatic plan copies its five values but not the flag.
    tqTaskAuto target;
    // The temporary source plan is freed at the end of this statement, so copyFrom must not keep
    // any part of it.
    target.copyFrom(*automatic(5, true));
    EXPECT_EQ(describe(&target), describe(automatic(5, false).get()));

    // copyFrom a plan of another class raises and changes nothing.
    TaskPtr weeklyPlan = weekly(2, 5, 2, "w");
    const std::string before = describe(weeklyPlan.get());
    // Both sources are of a class other than weekly, so both calls must raise before they assign
    // anything.
    EXPECT_THROW(weeklyPlan->copyFrom(*daily(1, 1)), ArgumentException);
    EXPECT_THROW(weeklyPlan->copyFrom(tqTaskBase(1)), ArgumentException);
    EXPECT_EQ(describe(weeklyPlan.get()), before);
    // The base copies the common values of any plan.
    tqTaskBase common(0);
    common.copyFrom(*weeklyPlan);
    // A base target keeps its class word "base" and takes over every common value of the weekly
    // plan.
    EXPECT_EQ(describe(&common), "base" + before.substr(before.find(" type=")));
}

// A class from outside the family cannot be cloned.
TEST_F(SchedulePlans, CloneOfForeignClassRaises) {
    struct Foreign : tqTaskOnce {};
    Foreign foreign;
    EXPECT_THROW(delete tqCloneTask(foreign), ArgumentException);
}

// ---- lists ----

TEST_F(SchedulePlans, TaskListStreams) {
    // A daily and a monthly plan: count 2, then each kind followed by the
    // plan's own form, which starts with the kind again.
    TaskList pair(plans(daily(4, 1, "a"), monthly(16384, 4095, 2, "b")));
    ByteArrayOutputStream out;
    tqWriteTaskList(&out, pair.tasks);
    // The current list form: a 32-bit count, then for each plan its 32-bit kind and then its full
    // current form, which repeats the kind.
    const Bytes pairBytes = Values()
                                .i32(2)
                                .i32(0).seeded(0, 1, "a").i32(4)
                                .i32(2).seeded(2, 2, "b").i64(16384).i32(4095)
                                .bytes();
    EXPECT_EQ(out.getBytes(), pairBytes);

    struct Case {
        const char* what;
        std::vector<TaskPtr> tasks;
    };
    Case cases[] = {
        {"empty", {}},
        {"one of every kind", plans(daily(1, 1), weekly(2, 3, 2), monthly(4, 5, 3), once(4, "ö<>&"),
                                    automatic(5))},
    };
    for (Case& c : cases) {
        // The case's owners move into the list, which frees the plans when the loop pass ends.
        TaskList list(std::move(c.tasks));
        ByteArrayOutputStream written;
        tqWriteTaskList(&written, list.tasks);
        TaskList back;
        ByteArrayInputStream in(written.getBytes());
        // back starts empty, so its contents afterwards are just what was read.
        tqReadTaskList(&in, back.tasks);
        EXPECT_EQ(in.remaining(), 0u) << c.what;
        EXPECT_EQ(describe(back.tasks), describe(list.tasks)) << c.what;
    }

    // The older list form: each plan by its older form.
    TaskList legacy;
    // The older list form: count, then each plan's kind before its older form; weekly 5 and 62
    // become interval 1, and monthly day 15 becomes 16384 with months 4095.
    ByteArrayInputStream in(Values()
                                .i32(2)
                                .i32(1).base(1, 0, 0, 0, 0, 0, 0, 0, "").i32(5).i32(62)
                                .i32(2).base(2, 0, 0, 0, 0, 0, 0, 0, "").i32(15).i32(0)
                                .bytes());
    tqReadLegacyTaskList(&in, legacy.tasks);
    const std::string zeros = " next=0 begin=0 rt=0 rty=0 dt=0 dty=0 run=0 data=";
    EXPECT_EQ(describe(legacy.tasks), "[weekly interval=1 days=62 type=1" + zeros +
                                          "][monthly monthDay=16384 months=4095 type=2" + zeros + "]");
}

// Whatever goes wrong while reading a list, nothing read is kept (ASan sees
// a leak otherwise) and the vector keeps what it held.
TEST_F(SchedulePlans, BadTaskListStreamsRaise) {
    TaskList four(plans(daily(1, 1), weekly(2, 3, 2), monthly(4, 5, 3), automatic(5)));
    ByteArrayOutputStream out;
    tqWriteTaskList(&out, four.tasks);
    const Bytes full = out.getBytes();

    // The sentinel lives on the stack, so a failed read that freed or replaced it would show up at
    // once; the vector has to come back holding only it.
    tqTaskOnce sentinel;
    const auto expectRaises = [&sentinel](const Bytes& stream, const std::string& what, const char* message) {
        for (bool legacy : {false, true}) {
            std::vector<tqTaskBase*> tasks = {&sentinel};
            ByteArrayInputStream in(stream);
            try {
                if (legacy) {
                    tqReadLegacyTaskList(&in, tasks);
                } else {
                    tqReadTaskList(&in, tasks);
                }
                ADD_FAILURE() << what << ": no error";
            } catch (const IOException& e) {
                // Cut streams fail at different points and with different texts, so only the fixed
                // cases check the message.
                if (message != nullptr) {
                    EXPECT_EQ(e.getMessage().toUtf8(), message) << what;
                }
            }
            ASSERT_EQ(tasks.size(), 1u) << what;
            EXPECT_EQ(tasks[0], &sentinel) << what;
        }
    };
    // Each proper prefix of a valid four-plan list must fail in both the current and the older
    // reader.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        expectRaises(Bytes(full.begin(), full.begin() + cut), "cut at " + std::to_string(cut), nullptr);
    }
    expectRaises(Values().i32(-1).bytes(), "negative count",
                 "The schedule plan data holds the invalid count -1.");
    // The first plan is complete and valid and the second has kind 5, so the plan already read has
    // to be dropped when the read raises.
    expectRaises(Values().i32(2).i32(0).seeded(0, 1, "").i32(1).i32(5).bytes(), "event kind",
                 "The schedule plan data holds the unknown plan type 5.");
    expectRaises(Values().i32(1).i32(-3).bytes(), "negative kind",
                 "The schedule plan data holds the unknown plan type -3.");
}

TEST_F(SchedulePlans, WritingANullPlanRaisesBeforeWriting) {
    TaskList list(plans(daily(1)));
    list.tasks.push_back(nullptr);
    ByteArrayOutputStream out;
    // The null pointer is the second entry, yet not even the count may be written, so the list is
    // checked before any output.
    EXPECT_THROW(tqWriteTaskList(&out, list.tasks), ArgumentException);
    EXPECT_TRUE(out.getBytes().empty());
}

TEST_F(SchedulePlans, EarliestNextRunTime) {
    struct Case {
        std::vector<int64_t> times;  // -1 stands for a null pointer
        int64_t expected;
    };
    // A next run time of 0 is skipped, as are null pointers: {0, 500, 300} gives 300, while an
    // empty list or one holding only zeros gives 0.
    const Case cases[] = {
        {{0, 500, 300}, 300}, {{0, 0}, 0}, {{}, 0}, {{700}, 700}, {{-1, 0, 900, -1, 800}, 800},
    };
    for (const Case& c : cases) {
        TaskList list;
        for (int64_t time : c.times) {
            if (time == -1) {
                list.tasks.push_back(nullptr);
            } else {
                // The list frees each plan it holds, including these raw allocations.
                list.tasks.push_back(new tqTaskOnce);
                list.tasks.back()->nextRunTime = time;
            }
        }
        EXPECT_EQ(tqGetEarliestNextRunTime(list.tasks), c.expected) << ::testing::PrintToString(c.times);
    }
}

// ---- keyed lists ----

tqTaskListSet sampleSet() {
    // The tree covers negative ids, an entry with no plans and a group with no entries, so zero
    // counts are written and read too; every pointer is owned by its parent.
    tqTaskListSet set;
    set.id = -7;
    auto* g1 = new tqTaskListGroup;
    g1->id = 10;
    auto* e1 = new tqTaskListEntry;
    e1->id = 100;
    // release hands both plans over to the entry.
    e1->tasks = {daily(1, 1).release(), monthly(8, 9, 2).release()};
    auto* e2 = new tqTaskListEntry;  // no plans
    e2->id = -101;
    g1->entries = {e1, e2};
    auto* g2 = new tqTaskListGroup;  // no entries
    g2->id = 20;
    set.groups = {g1, g2};
    return set;
}

std::string describe(const tqTaskListSet& set) {
    std::string s = "set " + std::to_string(set.id);
    for (const tqTaskListGroup* g : set.groups) {
        s += " {group " + std::to_string(g->id);
        for (const tqTaskListEntry* e : g->entries) s += " (entry " + std::to_string(e->id) + describe(e->tasks) + ")";
        s += "}";
    }
    return s;
}

TEST_F(SchedulePlans, KeyedListStreams) {
    const tqTaskListSet set = sampleSet();
    ByteArrayOutputStream out;
    set.write(&out);
    TaskList e1Tasks(plans(daily(1, 1), monthly(8, 9, 2)));
    ByteArrayOutputStream e1List;
    tqWriteTaskList(&e1List, e1Tasks.tasks);
    Values expected;
    // The keyed form: set id as 64 bits, group count, group id, entry count, entry id, then the
    // entry's plans in list form.
    expected.i64(-7).i32(2).i64(10).i32(2).i64(100);
    Bytes bytes = expected.bytes();
    bytes.insert(bytes.end(), e1List.getBytes().begin(), e1List.getBytes().end());
    // The empty entry and the empty group each end with a count of 0 and nothing after it.
    const Bytes tail = Values().i64(-101).i32(0).i64(20).i32(0).bytes();
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    EXPECT_EQ(out.getBytes(), bytes);

    // Reading replaces the old contents (deleted: ASan would see a leak).
    tqTaskListSet back = sampleSet();
    // Changing a plan already in the target shows that reading replaces old contents and does not
    // merge with them.
    back.groups[0]->entries[0]->tasks[0]->nextRunTime = 5;
    ByteArrayInputStream in(out.getBytes());
    back.read(&in);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(describe(back), describe(set));

    // A stream that ends early leaves the record as it was.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        tqTaskListSet target;
        target.id = 3;
        ByteArrayInputStream truncated(bytes.data(), cut);
        EXPECT_THROW(target.read(&truncated), IOException) << "cut " << cut;
        // "set 3" with no groups means a failed read added nothing and kept the old id.
        EXPECT_EQ(describe(target), "set 3") << "cut " << cut;
    }
    tqTaskListGroup group;
    // Group id 1 followed by the entry count -2 must raise.
    ByteArrayInputStream negative(Values().i64(1).i32(-2).bytes());
    EXPECT_THROW(group.read(&negative), IOException);
}

// The older keyed form: 32-bit ids widened with their sign, plans by their
// older form.
TEST_F(SchedulePlans, KeyedListOlderForm) {
    // Each id here is 32-bit; -7 and -10 have to come out negative after widening, and 2147483647
    // tests the largest 32-bit value.
    const Bytes stream = Values()
                             .i32(-7).i32(1)                      // set -7, one group
                             .i32(-10).i32(1)                     // group -10, one entry
                             .i32(2147483647).i32(1)              // entry, one plan
                             .i32(1).base(1, 0, 0, 0, 0, 0, 0, 0, "").i32(5).i32(62)
                             .bytes();
    tqTaskListSet set;
    ByteArrayInputStream in(stream);
    set.readLegacy(&in);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(describe(set), "set -7 {group -10 (entry 2147483647[weekly interval=1 days=62 type=1 next=0 "
                             "begin=0 rt=0 rty=0 dt=0 dty=0 run=0 data=])}");
}

TEST_F(SchedulePlans, KeyedListCopiesAreDeepAndIndependent) {
    tqTaskListSet original = sampleSet();
    const std::string text = describe(original);

    // Copy construction and assignment must both rebuild the whole tree with new groups, entries
    // and plans.
    tqTaskListSet copy(original);
    tqTaskListSet assigned = sampleSet();
    assigned.groups[0]->id = 99;
    // The target already holds a full tree of its own, which the assignment has to replace.
    assigned = original;
    tqTaskListSet& self = assigned;
    // Self-assignment must leave the tree whole and readable.
    assigned = self;
    for (tqTaskListSet* other : {&copy, &assigned}) {
        EXPECT_EQ(describe(*other), text);
        ASSERT_EQ(other->groups.size(), 2u);
        EXPECT_NE(other->groups[0], original.groups[0]);
        EXPECT_NE(other->groups[0]->entries[0], original.groups[0]->entries[0]);
        EXPECT_NE(other->groups[0]->entries[0]->tasks[0], original.groups[0]->entries[0]->tasks[0]);
        // Changing a plan in either copy must leave the original's description unchanged.
        other->groups[0]->entries[0]->tasks[1]->run.data = String(u"changed");
    }
    EXPECT_EQ(describe(original), text);

    tqTaskListEntry entry;
    // A null plan pointer is copied as null and not as a new plan.
    entry.tasks = {weekly(1, 2, 3).release(), nullptr};
    tqTaskListEntry entryCopy(entry);
    EXPECT_EQ(describe(entryCopy.tasks), describe(entry.tasks));
    EXPECT_EQ(entryCopy.tasks[1], nullptr);

    // A null pointer anywhere in the tree stops a write before it starts.
    original.groups[0]->entries[1]->tasks.push_back(nullptr);
    ByteArrayOutputStream out;
    EXPECT_THROW(original.write(&out), ArgumentException);
    EXPECT_TRUE(out.getBytes().empty());
}

}  // namespace
