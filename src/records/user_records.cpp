/*
 * Defines the out-of-line value operations of the user records and their XML writers, which nest
 * child records inside the parent's element. It also holds the binary writer and reader of a
 * domain list. serialize and deserialize share one field order, so a change to one must be made to
 * the other. A bool becomes 1 or 0 through flag. The user type is derived from domainId and name
 * rather than stored.
 */
#include "records/user_records.h"

#include <algorithm>

#include "core/library.h"
#include "corra/exception.h"
#include "hostrim/hostrim.h"

using cpp::lang::String;
using cpp::xml::XmlTextWriter;

// The copy operations are defined here, out of line, so that they are
// functions of the library the host links against; member-wise copying is
// exactly what every record needs.
#define USER_RECORD_COPY_OPERATIONS(Record)               \
    Record::Record() = default;                           \
    Record::Record(const Record&) = default;              \
    Record& Record::operator=(const Record&) = default;
// The value macro adds the defaulted destructor to the copy macro. tqUserHomeInfo and
// tqMailNotifyInfo take only the copy macro because their headers declare no destructor.
#define USER_RECORD_VALUE_OPERATIONS(Record)              \
    USER_RECORD_COPY_OPERATIONS(Record)                   \
    Record::~Record() = default;

USER_RECORD_VALUE_OPERATIONS(tqUserInfo)
USER_RECORD_VALUE_OPERATIONS(tqUserGroupInfo)
USER_RECORD_COPY_OPERATIONS(tqUserHomeInfo)
USER_RECORD_VALUE_OPERATIONS(tqSourceClientMember)
USER_RECORD_VALUE_OPERATIONS(tqSourceClientGroup)
USER_RECORD_VALUE_OPERATIONS(tqAuthenClientInfo)
USER_RECORD_VALUE_OPERATIONS(tqAuthenClientGroup)
USER_RECORD_COPY_OPERATIONS(tqMailNotifyInfo)
USER_RECORD_VALUE_OPERATIONS(tqDomainInfo)

#undef USER_RECORD_VALUE_OPERATIONS
#undef USER_RECORD_COPY_OPERATIONS

namespace {

// Lets every bool reach the writer as the number 1 or 0 rather than as a bool.
int32_t flag(bool value) { return value ? 1 : 0; }

// 1 for a domain user, 2 for the built-in auditor, 0 for other local users.
int32_t userType(const tqUserInfo& user) {
    // The domain test comes first, so a domain user named "audit" still gets 1. For example,
    // domainId 5 with name "Audit" gives 1, and domainId -1 with name "AUDIT" gives 2.
    if (user.domainId != -1) return 1;
    if (user.name.compareIgnoreCase(u"audit") == 0) return 2;
    return 0;
}

// A count read from a domain-list stream; the writer never writes a
// negative one, so such data is corrupt.
int32_t readCount(cpp::io::DataInputStream* in) {
    // Guards both the item count and each user count. Without the check a negative count would run
    // no loop at all and silently yield an empty list, with the rest of the stream left unread.
    const int32_t count = in->readInt32();
    if (count < 0) {
        throw cpp::io::IOException(
            String::format(tqLoadString(u"IDS_DOMAIN_LIST_BAD_COUNT"), count));
    }
    return count;
}

}  // namespace

void tqUserInfo::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"member");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"groupId", groupId);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"enable", flag(enable));
    writer->writeElementString(u"userType", userType(*this));
    writer->writeElementString(u"authenType", authenType);
    writer->writeElementString(u"email", email);
    writer->writeElementString(u"description", description);
    writer->writeElementString(u"space", space);
    writer->writeElementString(u"useSpace", useSpace);
    writer->writeElementString(u"domain", domain);
    writer->writeEndElement();
}

void tqUserGroupInfo::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"group");
    writer->writeElementString(u"accountId", accountId);
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"description", description);
    writer->writeElementString(u"default", flag(isDefault));
    // The users' elements come after the group's own values, inside the still-open <group>, so the
    // closing element is written last.
    for (const tqUserInfo& user : users) user.serialize(writer);
    writer->writeEndElement();
}

void tqUserHomeInfo::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"userHomeInfo");
    writer->writeElementString(u"userLoginTime", dateToString(loginTime));
    // Only a space of exactly 0 selects the catalogue text; any other value, negative ones
    // included, goes through bytesToString.
    writer->writeElementString(
        u"userSpace", space == 0 ? tqLoadString(u"IDS_USER_SPACE_NULL") : bytesToString(space));
    writer->writeElementString(u"userUseSpace", bytesToString(useSpace));
    writer->writeElementString(u"userClientCount", clientCount);
    writer->writeEndElement();
}

bool tqMemberNameLess(const tqSourceClientMember& a, const tqSourceClientMember& b) {
    // Returns false for equal names, which keeps it a strict ordering as std::sort requires.
    return a.name.compare(b.name) < 0;
}

void tqSourceClientMember::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"member");
    writer->writeElementString(u"id", String::toString(id));
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"status", String::toString(status));
    writer->writeEndElement();
}

void tqSourceClientGroup::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"group");
    writer->writeElementString(u"id", String::toString(id));
    writer->writeElementString(u"name", name);
    // Sorting the members in place is why this serializer is not const. The sort runs before any
    // member is written, so the output is in name order.
    std::sort(members.begin(), members.end(), tqMemberNameLess);
    for (tqSourceClientMember& member : members) member.serialize(writer);
    writer->writeEndElement();
}

void tqAuthenClientInfo::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"member");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    writer->writeElementString(u"type", type);
    writer->writeElementString(u"status", status);
    writer->writeElementString(u"bindId", bindId);
    // Unlike id, which is already text, these int members go to the writer as numbers.
    writer->writeElementString(u"isBind", isBind);
    writer->writeElementString(u"authenClient", authenClient);
    writer->writeEndElement();
}

void tqAuthenClientGroup::serialize(XmlTextWriter* writer) {
    writer->writeStartElement(u"group");
    writer->writeElementString(u"id", id);
    writer->writeElementString(u"name", name);
    for (tqAuthenClientInfo& member : members) member.serialize(writer);
    writer->writeEndElement();
}

void tqMailNotifyInfo::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"mailNotify");
    writer->writeElementString(u"bakSuccess", flag(bakSuccess));
    writer->writeElementString(u"bakError", flag(bakError));
    writer->writeEndElement();
}

void tqDomainInfo::serialize(XmlTextWriter* writer) const {
    // The try covers every write, including the opening element, so a failure anywhere is
    // rewrapped.
    try {
        writer->writeStartElement(u"domainInfo");
        writer->writeElementString(u"domainId", domainId);
        writer->writeElementString(u"domain", domain);
        writer->writeElementString(u"group", group);
        for (const String& entry : users) {
            // The plain domain list holds bare user names: no memo to show.
            const std::vector<String> pieces = entry.split(u"#");
            writer->writeElementString(u"user", pieces.empty() ? String::EMPTY : pieces[0]);
            writer->writeElementString(u"description",
                                       pieces.size() < 2 ? String::EMPTY : pieces[1]);
        }
        writer->writeEndElement();
    } catch (const cpp::lang::Exception& e) {
        // Only the text of the caught exception survives; the new exception is a plain
        // cpp::lang::Exception, so a caller catching a narrower type will not see it.
        throw cpp::lang::Exception(e.toString(), cpp::lang::Exception::NO_MAPPED_ERROR_ID,
                                   String::EMPTY);
    }
}

void serialize(cpp::io::DataOutputStream* out, const std::vector<tqDomainInfo>& list) {
    out->writeInt32(static_cast<int32_t>(list.size()));
    for (const tqDomainInfo& item : list) {
        out->writeInt64(item.domainId);
        out->writeString(item.domain);
        out->writeString(item.group);
        out->writeInt32(static_cast<int32_t>(item.users.size()));
        // Entries go out as stored, "#" pieces intact, each following its own item's user count.
        for (const String& user : item.users) out->writeString(user);
    }
}

void deserialize(cpp::io::DataInputStream* in, std::vector<tqDomainInfo>& list) {
    // Clearing first means that a read which fails leaves no entries from the list's earlier
    // contents.
    list.clear();
    const int32_t count = readCount(in);
    for (int32_t i = 0; i < count; ++i) {
        // The item is built locally and appended only after its user list is complete, so an
        // exception raised mid-item never reaches `list`.
        tqDomainInfo item;
        item.domainId = in->readInt64();
        item.domain = in->readString();
        item.group = in->readString();
        const int32_t userCount = readCount(in);
        for (int32_t u = 0; u < userCount; ++u) item.users.push_back(in->readString());
        list.push_back(item);
    }
}
