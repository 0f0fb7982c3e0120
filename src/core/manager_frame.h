// The frame every database manager shares: one instance per class, made by
// createInstance over a connection, fetched by getInstance, deleted by
// delInstance. The manager holds the connection's pointer and never owns it.
//
// createInstance returns the existing instance when there is one (its
// argument is then ignored); getInstance is null before the first
// createInstance and after delInstance; delInstance on no instance does
// nothing. No lock: the host serialises creation and deletion with every
// other use of the class.
#pragma once

namespace tqorm {
class tqDatabase;
}

// Inside the class body, first. What follows it in the class is public: the
// manager's operations, grouped by area.
#define TQ_MANAGER_FRAME(Class)                                                   \
public:                                                                           \
    static Class* createInstance(tqorm::tqDatabase* database);                    \
    static Class* getInstance();                                                  \
    static void delInstance();                                                    \
    /* The connection the manager works on. */                                   \
    tqorm::tqDatabase* getDatabase() const { return _database; }                  \
    /* Copies the connection pointer, nothing else. */                            \
    Class& operator=(const Class& other) {                                        \
        _database = other._database;                                              \
        return *this;                                                             \
    }                                                                             \
                                                                                  \
private:                                                                          \
    explicit Class(tqorm::tqDatabase* database) : _database(database) {}          \
    Class(const Class&) = delete;                                                 \
    static Class* _dbmgr;                                                         \
    tqorm::tqDatabase* _database;                                                 \
                                                                                  \
public:                                                                           \
    static_assert(true, "the frame is followed by the operations")

// In the class's source file.
#define TQ_MANAGER_FRAME_DEFINE(Class)                                            \
    Class* Class::_dbmgr = nullptr;                                               \
    Class* Class::createInstance(tqorm::tqDatabase* database) {                   \
        if (_dbmgr == nullptr) _dbmgr = new Class(database);                      \
        return _dbmgr;                                                            \
    }                                                                             \
    Class* Class::getInstance() { return _dbmgr; }                                \
    void Class::delInstance() {                                                   \
        delete _dbmgr;                                                            \
        _dbmgr = nullptr;                                                         \
    }
