// The frame of every table class: a table class is declared from its column
// table, one line per column, and nothing else:
/*
     #define TQ_CLIENT_GROUP_COLUMNS(COLUMN)            \
         COLUMN(f_client_group_id, "", 20, 0xA2)        \
         COLUMN(f_group, "", 50, 0x03)                  \
         COLUMN(f_default, "0", 4, 0x11)

     // header, inside namespace tqorm:
     TQ_DECLARE_TABLE(tqTClientGroup, TQ_CLIENT_GROUP_COLUMNS)
     // the family's .cpp, after schema/table_names.h, in the class's namespace:
     TQ_DEFINE_TABLE(tqTClientGroup, kTClientGroup, TQ_CLIENT_GROUP_COLUMNS)
*/
//
// A column line is COLUMN(name, default text, length, type code): the name
// is a plain identifier, the default text a narrow string literal ("" for
// none) or the address of a function giving a cpp::lang::String (a default
// that is a deployment setting: called only when the default is asked for,
// by the schema's DDL, never when an object is made), length and code
// integers (tqorm::tqFieldTypeCode). Default, length and code are evaluated
// only when the column's definition is built.
//
// The class derives publicly from tqorm::tqTable and adds one public
// tqorm::tqField member per column, named after the column, in column order.
// TQ_DECLARE_TABLE gives it a default constructor (null database) and an
// explicit constructor taking the database; TQ_DECLARE_DB_TABLE gives it the
// database constructor only (a null database is accepted there as well).
// Each constructor:
//   - sets tableName to the unit's table name constant;
//   - builds each column's definition (tqorm::tqFieldType) on first use: one
//     definition per column per process, shared by every object of the class
//     and destroyed when the program ends or the library is unloaded, in the
//     reverse order of building. Safe when several threads construct at once.
//   - binds every member to its definition (flag true, empty text, not set)
//     and appends its address to `fields`, in column order;
//   - gives the members the text buffers of the thread's last dropped table
//     object (tqTable::takeFieldTexts), which the destructor hands on.
// The destructor hands on the texts of the class's own members only, not of
// whatever `fields` lists: a class derived from it may add members of its
// own to `fields`, and those are already destroyed when the frame's
// destructor runs.
// When building a definition raises (tqorm::tqORMException for a name that
// is not a plain identifier, an unknown value type or a negative length),
// the constructor raises that exception unchanged; that definition counts as
// not built, so the next construction builds it again, while those built
// before it stay.
//
// The loaders (core/table_loading.h) keep the objects of a page whole for
// the thread's next page of the class, when the class is the frame's own
// (tqFrameClass names the class itself, not a class derived from it, whose
// own members the frame could not make new again): reusedTables() is the
// thread's kept objects of the class, resetForReuse() makes a dropped
// object what the default constructor makes (false when it cannot, and the
// object is then deleted). The thread's kept objects are deleted when it
// ends.
//
// TQ_DEFINE_TABLE also registers the class with the schema generator
// (schema/schema_generator.h); registering builds no definition.
#pragma once

#include <memory>

#include "relmap/field.h"
#include "relmap/table.h"
#include "schema/schema_generator.h"

namespace tqorm {
class tqDatabase;
}

namespace kelvo {
namespace schema {
// The default text of a column line: a literal, or a function that gives
// it each time it is asked for (tqorm::tqDefaultSource).
inline cpp::lang::String columnDefault(const char* literal) { return cpp::lang::String::fromUtf8(literal); }
inline tqorm::tqDefaultSource columnDefault(tqorm::tqDefaultSource source) { return source; }
}  // namespace schema
}  // namespace kelvo

#define TQ_FRAME_MEMBER(name, defaultText, length, code) ::tqorm::tqField name;

#define TQ_FRAME_DECLARE(Class, COLUMNS, DEFAULT_CONSTRUCTOR)        \
    class Class : public ::tqorm::tqTable {                          \
    public:                                                          \
        using tqFrameClass = Class;                                  \
        DEFAULT_CONSTRUCTOR                                          \
        explicit Class(::tqorm::tqDatabase* database);               \
        ~Class() override;                                           \
        COLUMNS(TQ_FRAME_MEMBER)                                     \
                                                                     \
        static ::tqorm::tqReusedTables& reusedTables() noexcept;     \
        bool resetForReuse() noexcept;                               \
                                                                     \
    private:                                                         \
        void defineFields();                                         \
        void bindFields();                                           \
    };

#define TQ_DECLARE_TABLE(Class, COLUMNS) TQ_FRAME_DECLARE(Class, COLUMNS, Class();)
#define TQ_DECLARE_DB_TABLE(Class, COLUMNS) TQ_FRAME_DECLARE(Class, COLUMNS, )

// A function-local static per column: the guard of each one is the column's
// "built" flag, which the language sets only once the definition is built,
// never after its constructor raised, and which is thread-safe.
#define TQ_FRAME_BUILD(name, defaultText, length, code)                                       \
    static const ::tqorm::tqFieldType tqFrameDefinition_##name(                              \
        tableName, u"" #name, ::kelvo::schema::columnDefault(defaultText), length, code);
// A member is made unbound (flag true, empty text, not set); binding it
// sets its definition and nothing else.
#define TQ_FRAME_BIND(name, defaultText, length, code) name.type = &tqFrameDefinition_##name;
#define TQ_FRAME_ADDRESS(name, defaultText, length, code) &name,

#define TQ_FRAME_DEFINE(Class, TableName, COLUMNS)                                             \
    Class::Class(::tqorm::tqDatabase* database) : ::tqorm::tqTable(database) { defineFields(); } \
    Class::~Class() { keepFieldTexts({COLUMNS(TQ_FRAME_ADDRESS)}); }                            \
    void Class::defineFields() {                                                                \
        tableName = TableName;                                                                  \
        bindFields();                                                                           \
        fields.assign({COLUMNS(TQ_FRAME_ADDRESS)});                                             \
        takeFieldTexts();                                                                       \
    }                                                                                           \
    void Class::bindFields() {                                                                  \
        COLUMNS(TQ_FRAME_BUILD)                                                                 \
        COLUMNS(TQ_FRAME_BIND)                                                                  \
    }                                                                                           \
    bool Class::resetForReuse() noexcept {                                                      \
        /* An object was made, so every definition is built: binding again cannot raise. */    \
        try {                                                                                   \
            bindFields();                                                                       \
        } catch (...) {                                                                         \
            return false;                                                                       \
        }                                                                                       \
        return resetTable(TableName, {COLUMNS(TQ_FRAME_ADDRESS)});                              \
    }                                                                                           \
    namespace {                                                                                 \
    thread_local ::tqorm::tqReusedTables tqFrameReused_##Class;                                 \
    struct tqFrameReusedRelease_##Class {                                                       \
        ~tqFrameReusedRelease_##Class() { tqFrameReused_##Class.release(); }                    \
    };                                                                                          \
    thread_local tqFrameReusedRelease_##Class tqFrameReusedReleaseOf_##Class;                   \
    /* A thread's first use, out of line: the common path then looks the */                     \
    /* thread's storage up once (inline, the compiler would look it up again). */               \
    [[gnu::noinline]] ::tqorm::tqReusedTables& tqFrameStartReused_##Class() noexcept {          \
        (void)&tqFrameReusedReleaseOf_##Class; /* registers the release */                      \
        tqFrameReused_##Class.start();                                                          \
        return tqFrameReused_##Class;                                                           \
    }                                                                                           \
    }                                                                                           \
    ::tqorm::tqReusedTables& Class::reusedTables() noexcept {                                   \
        ::tqorm::tqReusedTables& reused = tqFrameReused_##Class;                                \
        return reused.started ? reused : tqFrameStartReused_##Class();                          \
    }                                                                                           \
    static const ::kelvo::schema::TableRegistration tqFrameRegistration_##Class(                \
        TableName, []() -> ::std::unique_ptr<::tqorm::tqTable> {                                  \
            return ::std::unique_ptr<::tqorm::tqTable>(new Class(nullptr));                       \
        });

// A secondary index over columns of a table, in the family's .cpp beside
// the table's TQ_DEFINE_TABLE, one line each, for the lists and lookups that
// filter or order by those columns:
//     TQ_DEFINE_INDEX(kTUser, f_account_id, f_user)
// The schema generator writes it into the table's CREATE TABLE statement as
// KEY `ix_f_account_id_f_user` (`f_account_id`, `f_user`).
#define TQ_INDEX_NAME2(a, b) a##b
#define TQ_INDEX_NAME(a, b) TQ_INDEX_NAME2(a, b)
#define TQ_DEFINE_INDEX(TableName, ...)                                                       \
    static const ::kelvo::schema::IndexRegistration TQ_INDEX_NAME(tqIndexRegistration_, __LINE__)( \
        TableName, #__VA_ARGS__);

// An index that statements name, to read through it (a page's keys, a
// count: tqorm::tqSelect::forceIndex), takes a name in code: declared in
// the table's header, beside its class,
//     TQ_DECLARE_INDEX(kIxUserPage)
// and defined in the family's .cpp in place of TQ_DEFINE_INDEX,
//     TQ_DEFINE_NAMED_INDEX(kIxUserPage, kTUser, f_account_id, f_user_id, f_user)
// A statement then names kIxUserPage.name() (`ix_f_account_id_f_user_id_f_user`),
// the name the schema generator gives the index: a change to the index's
// columns changes the name every statement uses, and an index removed
// leaves no statement naming it. Read name() while the program runs, not
// while static objects of other units are made (their order is not fixed).
#define TQ_DECLARE_INDEX(Name) extern const ::kelvo::schema::IndexRegistration Name;
#define TQ_DEFINE_NAMED_INDEX(Name, TableName, ...) \
    const ::kelvo::schema::IndexRegistration Name(TableName, #__VA_ARGS__);
// The same for an index a write needs that the table's references do not
// give; `Why` (a string literal) goes into the DDL as the index's COMMENT.
#define TQ_DEFINE_COMMENTED_INDEX(Name, TableName, Why, ...) \
    const ::kelvo::schema::IndexRegistration Name(TableName, Why, #__VA_ARGS__);

#define TQ_DEFINE_TABLE(Class, TableName, COLUMNS)                             \
    Class::Class() : ::tqorm::tqTable(nullptr) { defineFields(); }             \
    TQ_FRAME_DEFINE(Class, TableName, COLUMNS)
#define TQ_DEFINE_DB_TABLE(Class, TableName, COLUMNS) TQ_FRAME_DEFINE(Class, TableName, COLUMNS)
