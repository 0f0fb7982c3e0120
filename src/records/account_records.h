// Value records of an account and of its per-account transfer settings, as
// the account and system-settings managers hand them to the host.
//
// The serializers write one XML form through the writer they are given and
// change nothing in the record. They catch nothing: an exception of the
// writer or of a display-text conversion reaches the caller, and what was
// written before it stays written.
#pragma once

#include <cstdint>
#include <vector>

#include "corra/string.h"
#include "corra/xml.h"

// The name of the built-in top account (t_account.f_account).
extern const char16_t* const kEnterpriseAccount;

// Summary of one account. Times are date values (0 = none), sizes bytes.
struct tqAccountInfo {
    int64_t accountId = 0;
    cpp::lang::String name;
    int64_t consoleId = 0;       // the console server that serves the account
    cpp::lang::String console;   // that console server's name
    int64_t user = 0;            // number of users
    int64_t client = 0;          // number of clients
    int64_t createTime = 0;
    int64_t space = 0;
    int64_t useSpace = 0;
    int64_t endTime = 0;         // end of service; 0 = none

    // <account> with accountId, name, consoleId, console, user, client,
    // createTime, space, useSpace, endTime. Dates and sizes are written as
    // display texts; endTime 0 is written as an empty text.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
    // The same ten values, written into the element the caller has open
    // (which stays open); here createTime 0 too is an empty text.
    void serializeForHome(cpp::xml::XmlTextWriter* writer) const;
};

// One console server. It has no XML form.
struct tqConsoleSvrInfo {
    int64_t id = 0;
    cpp::lang::String name;
    cpp::lang::String mac;
    cpp::lang::String ip;
    cpp::lang::String address;   // a second address; the console-server list puts the IP here too
    int32_t port = 0;
    int32_t spare = 0;           // kept and copied, never given another value
};

// One speed window of an account: inside [begin, end) of the day the
// transfer speed is `speed`.
struct tqTimeSpeed {
    int32_t beginHour = 0;
    int32_t beginMinute = 0;
    int32_t endHour = 0;
    int32_t endMinute = 0;
    int64_t speed = 0;

    // <timeSpeed> with beginHour, beginMinute, endHour, endMinute, speed.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// One period of the day in which no job of the account may run.
struct tqForbidExecPeriod {
    int32_t beginHour = 0;
    int32_t beginMinute = 0;
    int32_t endHour = 0;
    int32_t endMinute = 0;

    // <forbidExecPeriod> with beginHour, beginMinute, endHour, endMinute.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// An account's network-transfer settings.
struct tqNetTransfer {
    int64_t defSpeed = 0;        // the speed outside every window
    int32_t retryInterval = 0;   // the wait between retries
    int32_t retryNum = 0;        // the number of retries
    std::vector<tqTimeSpeed> timeSpeeds;

    // <netTransfer> with retryNum, retryInterval, defSpeed, then each
    // window's <timeSpeed> in list order.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};

// An account's forbidden-execution settings.
struct tqForbidExec {
    std::vector<tqForbidExecPeriod> periods;

    // <forbidExec> holding each period's <forbidExecPeriod> in list order.
    void serialize(cpp::xml::XmlTextWriter* writer) const;
};
