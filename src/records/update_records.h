// Plain value records of updates: an update package and one entry of the
// update log, both held as display texts, each with its XML form.
//
// Every record is a value: copying copies every member; texts default to
// empty. The serializers write exactly one element at the writer's current
// position, every value always, and catch nothing: an exception the writer
// raises reaches the caller unchanged and what was written stays written.
// The writer is the caller's and must not be null.
#pragma once

#include "corra/string.h"
#include "corra/xml.h"

// One update package.
struct tqPackageProperty {
    cpp::lang::String id;           // decimal package id
    cpp::lang::String name;
    cpp::lang::String type;
    cpp::lang::String date;
    cpp::lang::String version;
    cpp::lang::String basever;      // the version the package applies to
    cpp::lang::String remark;
    cpp::lang::String size;         // decimal size
    cpp::lang::String description;
    cpp::lang::String contractId;

    tqPackageProperty();
    tqPackageProperty(const tqPackageProperty& other);
    tqPackageProperty& operator=(const tqPackageProperty& other);
    ~tqPackageProperty();

    // <package> with id, name, type, date, version, basever, remark, size,
    // description and contractId.
    void serialize(cpp::xml::XmlTextWriter* writer);
};

// One entry of the update log.
struct tqUpdateLog {
    cpp::lang::String id;           // decimal log id
    cpp::lang::String type;         // display text of the log level
    cpp::lang::String event;        // display text of the log category
    cpp::lang::String time;         // display date
    cpp::lang::String description;

    tqUpdateLog();
    tqUpdateLog(const tqUpdateLog& other);
    tqUpdateLog& operator=(const tqUpdateLog& other);
    ~tqUpdateLog();

    // <logItem> with id, type, event, time, description, then "advanced"
    // holding the caller's text.
    void serialize(cpp::xml::XmlTextWriter* writer, const cpp::lang::String& advanced);
};
