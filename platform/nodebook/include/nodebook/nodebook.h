// nodebook: the development configuration of the console. It knows which
// function codes (the rights of a user) exist, which roles may hold each of
// them, which ones a new user of a role is given, their display names and
// the tree of menu nodes they are shown in; and it gives the values a
// deployment's default server starts from.
//
// The vocabulary is the file nodebook.conf with the data of libnodebook.so,
// beside it or in an installation's data directory there (or the file
// that KELVO_NODEBOOK_FILE names, when that is set and not empty); when no
// such file exists, the copy built into the library. It is read once, at the
// first call that needs it; every function below is safe from any thread. A
// file that exists but is malformed is never half used: each call that needs
// the vocabulary raises cpp::lang::Exception naming the file and the line,
// and the file is read again on the next call.
//
// Function codes are compared ignoring ASCII letter case everywhere ("Backup"
// and "BACKUP" are the same code); the results always spell a code as the
// vocabulary does.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/string.h"

// Role of a user, as a bit value. The user manager hands it to the rights
// functions below and to the listings of a user's clients. Functions taking
// a role treat any other value as a role that holds no codes.
enum DEV_USER_TYPE {
    DEV_USER_SYSTEM = 1,  // runs the server: accounts, media servers, updates, settings
    DEV_USER_ADMIN = 2,   // manages one account: its users, clients, jobs and media
    DEV_USER_AUDIT = 4,   // reads logs and reports
    DEV_USER_NORMAL = 8   // an ordinary user: its own clients, jobs and restores
};

// One function object within a node: the object's code and the function
// codes shown under it, in vocabulary order.
struct tqNodeEntry {
    cpp::lang::String objectCode;
    std::vector<cpp::lang::String> funcCodes;
};

// One node (menu level) of a role's function tree: its code and display
// name, the function objects it holds and its child nodes, in vocabulary
// order. A tree built by tqGetNodeObjects holds no entry without codes and no
// node without entries and children.
class tqNodeObject {
public:
    cpp::lang::String code;
    cpp::lang::String name;
    std::vector<tqNodeEntry> entries;
    std::vector<tqNodeObject> children;
};

// The default codes of `role`, in vocabulary order: the rights a new user of
// that role is given.
std::vector<cpp::lang::String> tqGetFuncCodes(DEV_USER_TYPE role);

// True when `role` may hold the function code `codes`. `codes` may also be a
// comma-separated list: true only when every item, blanks around it ignored,
// is a function code the role may hold. The empty text, an empty item, an
// unknown code and the code of a node or object give false.
bool tqCheckFuncCodes(DEV_USER_TYPE role, const cpp::lang::String& codes);

// Appends to `nodes` the top nodes of the whole function tree of `role`:
// every code the role may hold. `nodes` is not emptied first.
void tqGetNodeObjects(DEV_USER_TYPE role, std::vector<tqNodeObject>& nodes);

// Appends to `nodes` the part of the function tree of `role` that holds the
// given codes. Each code appears once, whatever the case and the number of
// times it is given; codes the role may not hold and unknown codes are left
// out. `nodes` is not emptied first.
void tqGetNodeObjects(DEV_USER_TYPE role, const std::vector<cpp::lang::String>& codes,
                      std::vector<tqNodeObject>& nodes);

// Removes the given codes from every entry of the tree `nodes`, then removes
// the entries left without codes and the nodes left without entries and
// children, at every level. Works on any tree, whether or not its codes are
// known; needs no vocabulary and raises nothing.
void tqRemoveFuncCodes(const std::vector<cpp::lang::String>& codes,
                       std::vector<tqNodeObject>& nodes);

// The display name of a function code, object code or node code; an unknown
// code gives `code` itself.
cpp::lang::String tqGetObjectName(const cpp::lang::String& code);

// The values a deployment's default server starts from.
struct tqDefSvrInfo {
    // The account of the default server; empty when the deployment has none.
    cpp::lang::String accountName;
    // Days of service a new account is granted.
    int32_t serviceDays = 0;
    // Space in bytes a new account is granted.
    int64_t space = 0;
};

// The default-server values, read from the environment on each call:
//   KELVO_DEFAULT_ACCOUNT       the account name; "enterprise" when unset. A
//                               set value is taken as it is, even empty.
//   KELVO_DEFAULT_SERVICE_DAYS  a decimal number 0..2147483647; 365 when unset
//   KELVO_DEFAULT_SPACE         a decimal number of bytes 0..2^63-1; 1 TiB
//                               (1099511627776) when unset
// A number that is set but is not plain decimal digits within its range (the
// empty text included) raises cpp::lang::Exception naming the variable.
tqDefSvrInfo tqGetDefSvrInfo();
