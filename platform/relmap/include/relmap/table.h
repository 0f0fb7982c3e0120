// The base of every table class: one object is a buffer for one row.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "corra/string.h"
#include "relmap/field.h"

// Whether AddressSanitizer watches this build: the memory kept for later
// table objects (table_memory.cpp) is then poisoned while it is kept.
#if defined(__SANITIZE_ADDRESS__)
#define TQ_TABLE_MEMORY_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_TABLE_MEMORY_POISONED 1
#endif
#endif
#ifndef TQ_TABLE_MEMORY_POISONED
#define TQ_TABLE_MEMORY_POISONED 0
#endif

namespace tqorm {

class tqDatabase;
class tqRecord;
class tqResultRow;

class tqTable;

// A thread's objects of one table class, kept whole from one page of rows
// to the next: a page's objects, once dropped and made new again, serve the
// thread's next page of the class without being destroyed and constructed
// again. One per class and thread (zero-initialised), made in the unit that
// defines the class, which registers release for the thread's end: the
// objects' code then stays loaded for as long as a thread keeps some.
// Under AddressSanitizer a kept object and the buffers of its name, member
// list and member texts are poisoned until it is taken again, so that a use
// after a drop is still caught; a leak check run meanwhile (a harness's or
// a fuzzer's, between inputs) still finds those buffers reachable, and an
// object taken again and then lost by its user is still reported.
struct tqReusedTables {
    static constexpr std::size_t kMost = 64;

    // Called once per thread, by the defining unit once it has registered
    // release: from then on objects are kept.
    void start() noexcept;
    // Room for one more object.
    bool hasRoom() const noexcept { return open && count < kMost; }
    // Keeps an object already made new again; only after hasRoom.
    void keep(tqTable* table) noexcept {
        hide(count, table);
        objects[count++] = table;
    }
    // An object kept for reuse, or null.
    tqTable* take() noexcept {
        if (count == 0) return nullptr;
        tqTable* const table = objects[--count];
        show(count, table);
        return table;
    }
    // Deletes the objects kept and keeps none from then on.
    void release() noexcept;

    tqTable* objects[kMost];
    std::size_t count;
    bool started;
    bool open;
#if TQ_TABLE_MEMORY_POISONED
    // Beside objects[i] while it is kept: the addresses of the buffers it
    // holds, in memory that is not poisoned (table_memory.cpp).
    void* held[kMost];
#endif

private:
    // Poisons a kept object whole, with its own buffers, as objects[i];
    // unpoisons it again when it leaves objects[i].
#if TQ_TABLE_MEMORY_POISONED
    void hide(std::size_t i, const tqTable* table) noexcept;
    void show(std::size_t i, const tqTable* table) noexcept;
#else
    static void hide(std::size_t, const tqTable*) noexcept {}
    static void show(std::size_t, const tqTable*) noexcept {}
#endif
};

class tqTable {
public:
    // A null database gives the default form: a statement source and row
    // holder on which the row operations are not available.
    explicit tqTable(tqDatabase* database);
    virtual ~tqTable();
    // Table objects are made and dropped by the page: a thread keeps some
    // of the memory it freed for its next ones (see table_memory.cpp).
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;
    tqTable(const tqTable&) = delete;
    tqTable& operator=(const tqTable&) = delete;

    cpp::lang::String getTableName() const { return tableName; }

    // Row operations, on a database-form object; each raises tqORMException
    // on failure, and with no database.
    //
    // get / find: load every member from the first row that matches all the
    // members set so far. No member set, or no matching row (error id
    // TQ_ERR_NO_ROW), raises; the members are then left as they were.
    void get();
    void find();
    // As get / find, but no matching row gives false (the members are left
    // as they were); every other failure raises as there. The existence test
    // of a row: a failing lookup is never taken for an absent row.
    bool tryGet();
    bool tryFind();
    // Inserts a row from the members that were set; the others take their
    // column defaults. A generated key member left unset, or given as NULL or
    // 0 (which the server also replaces by a new key), holds the new key
    // afterwards.
    void insert();
    // Writes the members assigned (setValue, setNull) since the object was
    // loaded or last written to the row of the object's key (every key member
    // must be set); the loaded values are not written back, so a concurrent
    // change to another column of the row survives. Nothing assigned besides
    // the key writes nothing. Afterwards the written members count as stored.
    void update();
    // Deletes the row of the object's key (every key member must be set).
    void del();
    // Fills member k from value k of a whole-row result; a row with another
    // number of values raises.
    void loadRecord(const tqRecord& row);
    void loadRecord(const tqResultRow& row);

    // The text of member K (counted from 0 in column order).
    cpp::lang::String getFieldString1() const { return fieldText(1); }
    cpp::lang::String getFieldString2() const { return fieldText(2); }
    cpp::lang::String getFieldString3() const { return fieldText(3); }
    cpp::lang::String getFieldString4() const { return fieldText(4); }
    cpp::lang::String getFieldString5() const { return fieldText(5); }
    cpp::lang::String getFieldString6() const { return fieldText(6); }
    cpp::lang::String getFieldString7() const { return fieldText(7); }
    cpp::lang::String getFieldString8() const { return fieldText(8); }
    cpp::lang::String getFieldString9() const { return fieldText(9); }
    cpp::lang::String getFieldString10() const { return fieldText(10); }
    cpp::lang::String getFieldString11() const { return fieldText(11); }
    cpp::lang::String getFieldString12() const { return fieldText(12); }
    cpp::lang::String getFieldString13() const { return fieldText(13); }
    cpp::lang::String getFieldString15() const { return fieldText(15); }
    cpp::lang::String getFieldString16() const { return fieldText(16); }
    cpp::lang::String getFieldString17() const { return fieldText(17); }
    cpp::lang::String getFieldString20() const { return fieldText(20); }

    cpp::lang::String tableName;
    tqDatabase* database;
    // The object's own members in column order; not owned.
    std::vector<tqField*> fields;

protected:
    // For table classes, which call takeFieldTexts once their members are
    // bound and listed in `fields`, and keepFieldTexts as the last step of
    // their destructor, given their own members in the order they listed
    // them: the text buffers of a dropped object's members then serve,
    // emptied, the members of the thread's next object (table_memory.cpp),
    // which load their values into them without an allocation.
    // takeFieldTexts changes no member's text (only an empty member takes an
    // emptied buffer); keepFieldTexts, for the destructor only, empties the
    // texts of `members`, the name and the member list whose buffers it
    // hands on. It reads only `members`, never what `fields` points at: a
    // class derived from the caller may have listed members of its own
    // there, which its destructor has already destroyed.
    void takeFieldTexts() noexcept;
    void keepFieldTexts(std::initializer_list<tqField*> members) noexcept;
    // For table classes whose dropped objects are kept for reuse
    // (tqReusedTables): makes the object what the class's default
    // constructor makes, given that constructor's name and member list,
    // whatever its user changed since: a null database, `name`, `members`
    // as the member list, and each member set to flag true, not set, zero,
    // empty text (a long text's buffer is let go). The members' definitions
    // are the class's to bind again. False, with the object unusable but
    // still safe to delete, when the name or list could not be restored.
    bool resetTable(const cpp::lang::String& name, std::initializer_list<tqField*> members) noexcept;

private:
    // The buffers of a dropped object's name and member list, emptied, for
    // this new one; given back when it is destroyed (table_memory.cpp).
    void takeKeptStorage() noexcept;
    void keepStorage() noexcept;
    // Between takeKeptStorage and takeFieldTexts: the thread's kept storage
    // this object took its name and member list from, which still holds
    // the dropped object's emptied text buffers.
    void* keptSlot_ = nullptr;
    cpp::lang::String fieldText(std::size_t k) const;
    tqDatabase& requireDatabase(const char16_t* operation) const;
    void loadMatching(const char16_t* operation);
    // loadMatching; false for no row.
    bool tryLoadMatching(const char16_t* operation);
    // "key = value and ..." over the key members; raises when one is unset.
    cpp::lang::String keyCondition(const char16_t* operation) const;
};

// Fills members[k] from value k of `row`, as loadRecord fills a table
// object's members: for the row of a select whose column list is `members`
// (tqSQL::fields), so the members that named the columns read the values
// back and no caller counts positions. A row with another number of values,
// a null member, or a value that does not fit its member's column (text for
// an integer, a number out of range) raises tqORMException and leaves every
// member as it was; afterwards each member is set and not changed.
void tqLoadFields(const tqRecord& row, const std::vector<tqField*>& members);
// The same from a row of a tqResult.
void tqLoadFields(const tqResultRow& row, const std::vector<tqField*>& members);

}  // namespace tqorm
