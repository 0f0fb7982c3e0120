/*
 * Writes account records and an account's transfer settings as XML elements through the writer the
 * caller gives. Both account forms go through one shared helper, so they differ only in the
 * enclosing element and in how createTime 0 is shown. The settings writers open their element,
 * write their scalar values, then each list item's own element, and close.
 */
#include "records/account_records.h"

#include "hostrim/hostrim.h"

using cpp::lang::String;
using cpp::xml::XmlTextWriter;

// The declaration ties this text to t_account.f_account, where the built-in top account's name is
// stored.
const char16_t* const kEnterpriseAccount = u"enterprise";

namespace {

// An empty text for "no date", the display text otherwise.
String optionalDate(int64_t time) { return time == 0 ? String() : dateToString(time); }

// The values both account forms share; only createTime differs.
void writeAccountValues(const tqAccountInfo& a, XmlTextWriter* writer, const String& createTime) {
    // Ten values in a fixed order; createTime arrives already as text because only that value's
    // conversion differs between the two forms.
    writer->writeElementString(u"accountId", a.accountId);
    writer->writeElementString(u"name", a.name);
    writer->writeElementString(u"consoleId", a.consoleId);
    writer->writeElementString(u"console", a.console);
    writer->writeElementString(u"user", a.user);
    writer->writeElementString(u"client", a.client);
    writer->writeElementString(u"createTime", createTime);
    writer->writeElementString(u"space", bytesToString(a.space));
    writer->writeElementString(u"useSpace", bytesToString(a.useSpace));
    writer->writeElementString(u"endTime", optionalDate(a.endTime));
}

}  // namespace

void tqAccountInfo::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"account");
    // createTime goes to dateToString even when it is 0, unlike endTime, so a zero create time
    // gets a date text here but an empty one in serializeForHome.
    writeAccountValues(*this, writer, dateToString(createTime));
    writer->writeEndElement();
}

void tqAccountInfo::serializeForHome(XmlTextWriter* writer) const {
    // No start or end element is written, so the values land in whatever element the caller has
    // open.
    writeAccountValues(*this, writer, optionalDate(createTime));
}

void tqTimeSpeed::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"timeSpeed");
    writer->writeElementString(u"beginHour", beginHour);
    writer->writeElementString(u"beginMinute", beginMinute);
    writer->writeElementString(u"endHour", endHour);
    writer->writeElementString(u"endMinute", endMinute);
    writer->writeElementString(u"speed", speed);
    writer->writeEndElement();
}

void tqForbidExecPeriod::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"forbidExecPeriod");
    writer->writeElementString(u"beginHour", beginHour);
    writer->writeElementString(u"beginMinute", beginMinute);
    writer->writeElementString(u"endHour", endHour);
    writer->writeElementString(u"endMinute", endMinute);
    writer->writeEndElement();
}

void tqNetTransfer::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"netTransfer");
    writer->writeElementString(u"retryNum", retryNum);
    writer->writeElementString(u"retryInterval", retryInterval);
    writer->writeElementString(u"defSpeed", defSpeed);
    // Windows follow the three scalars in list order; an empty list gives a netTransfer element
    // holding only retryNum, retryInterval and defSpeed.
    for (const tqTimeSpeed& window : timeSpeeds) window.serialize(writer);
    writer->writeEndElement();
}

void tqForbidExec::serialize(XmlTextWriter* writer) const {
    writer->writeStartElement(u"forbidExec");
    // With no periods this still writes an empty forbidExec element.
    for (const tqForbidExecPeriod& period : periods) period.serialize(writer);
    writer->writeEndElement();
}
