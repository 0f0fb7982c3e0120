// The component model's base: result codes, interface identifiers, the
// reference-counted base interface nsISupports and table-driven
// QueryInterface. Only what the agent messaging layer and its users need.
#pragma once

#include <cstddef>
#include <cstdint>

// Result of an interface operation: 0 for success, an error code otherwise.
typedef uint32_t nsresult;
// A reference count as AddRef and Release return it.
typedef uint32_t nsrefcnt;

constexpr nsresult NS_OK = 0;
constexpr nsresult NS_ERROR_NO_INTERFACE = 0x80004002U;
constexpr nsresult NS_ERROR_NULL_POINTER = 0x80004003U;

// A 128-bit interface identifier. Identifiers are compared by value, never by
// address, so the copies that different modules hold compare equal.
struct nsID {
    uint32_t m0;
    uint16_t m1;
    uint16_t m2;
    uint8_t m3[8];

    bool Equals(const nsID& other) const {
        if (m0 != other.m0 || m1 != other.m1 || m2 != other.m2) return false;
        for (int i = 0; i < 8; ++i) {
            if (m3[i] != other.m3[i]) return false;
        }
        return true;
    }
};
typedef nsID nsIID;

// Gives an interface its identifier: NS_GET_IID(Interface) then names it.
#define NS_DEFINE_STATIC_IID_ACCESSOR(...)        \
    static const nsIID& GetIID() {                \
        static const nsIID iid = __VA_ARGS__;     \
        return iid;                               \
    }
#define NS_GET_IID(Interface) (Interface::GetIID())

// The base of every interface. An object lives while it holds references:
// AddRef adds one and returns the new count, Release removes one, returns the
// new count and destroys the object when it reaches 0. QueryInterface asks
// for another interface of the same object: on success it stores the
// interface pointer in *result with one reference for the caller and returns
// NS_OK; otherwise it stores null and returns NS_ERROR_NO_INTERFACE.
//
// Objects are never deleted through an interface pointer, only by their own
// Release; hence the protected, non-virtual destructor.
class nsISupports {
public:
    NS_DEFINE_STATIC_IID_ACCESSOR({0xaa0edf27, 0x0639, 0x4d0e,
                                   {0x81, 0x03, 0x34, 0xea, 0x06, 0x71, 0x0d, 0x78}})

    virtual nsresult QueryInterface(const nsIID& iid, void** result) = 0;
    virtual nsrefcnt AddRef() = 0;
    virtual nsrefcnt Release() = 0;

protected:
    ~nsISupports() = default;
};

// One interface an object answers in NS_TableDrivenQI: its identifier and
// the byte offset of that interface inside the object. A table ends with an
// entry whose iid is null.
struct QITableEntry {
    const nsIID* iid;
    std::ptrdiff_t offset;
};

// The offset of interface `Interface` within the object `self` of class
// `Class`, for a QITableEntry.
template <typename Interface, typename Class>
std::ptrdiff_t NS_InterfaceOffset(Class* self) {
    return reinterpret_cast<char*>(static_cast<Interface*>(self)) - reinterpret_cast<char*>(self);
}

// QueryInterface answered from a table: for the first entry whose identifier
// equals `iid` it stores `self` moved by the entry's offset in *result, calls
// AddRef on it and returns NS_OK; for no match it stores null and returns
// NS_ERROR_NO_INTERFACE. A null `result` gives NS_ERROR_NULL_POINTER.
inline nsresult NS_TableDrivenQI(void* self, const nsIID& iid, void** result,
                                 const QITableEntry* entries) {
    if (result == nullptr) return NS_ERROR_NULL_POINTER;
    for (const QITableEntry* entry = entries; entry->iid != nullptr; ++entry) {
        if (entry->iid->Equals(iid)) {
            nsISupports* found =
                reinterpret_cast<nsISupports*>(static_cast<char*>(self) + entry->offset);
            found->AddRef();
            *result = found;
            return NS_OK;
        }
    }
    *result = nullptr;
    return NS_ERROR_NO_INTERFACE;
}
