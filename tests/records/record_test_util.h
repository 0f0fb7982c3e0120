// Helpers shared by the record tests: a record's XML as text, and a writer
// that fails on a chosen value.
#pragma once

#include <string>
#include <utility>

#include "corra/exception.h"
#include "corra/string.h"
#include "corra/xml.h"

namespace records_test {

// What the record's serialize writes, as UTF-8.
template <typename Record>
std::string xmlOf(Record&& record) {
    cpp::xml::StringXmlTextWriter writer;
    record.serialize(&writer);
    return writer.getText().toUtf8();
}

// A named value as the writer renders it: an empty value is an empty element.
inline std::string element(const std::string& name, const cpp::lang::String& value) {
    const std::string text = value.toUtf8();
    return text.empty() ? "<" + name + "/>" : "<" + name + ">" + text + "</" + name + ">";
}

// Raises cpp::io::IOException("disk full", error id 28, `provider`) on the
// named value called `failAt`, after writing what came before.
class FailingWriter : public cpp::xml::StringXmlTextWriter {
public:
    explicit FailingWriter(cpp::lang::String failAt, cpp::lang::String provider = cpp::lang::String::EMPTY)
        : failAt_(std::move(failAt)), provider_(std::move(provider)) {}
    void writeElementString(const cpp::lang::String& name, const cpp::lang::String& value) override {
        check(name);
        StringXmlTextWriter::writeElementString(name, value);
    }
    void writeElementString(const cpp::lang::String& name, const char16_t* value) override {
        check(name);
        StringXmlTextWriter::writeElementString(name, value);
    }
    void writeElementString(const cpp::lang::String& name, int64_t value) override {
        check(name);
        StringXmlTextWriter::writeElementString(name, value);
    }
    void writeElementString(const cpp::lang::String& name, int32_t value) override {
        check(name);
        StringXmlTextWriter::writeElementString(name, value);
    }

private:
    void check(const cpp::lang::String& name) {
        if (name == failAt_) throw cpp::io::IOException(cpp::lang::String(u"disk full"), 28, provider_);
    }
    cpp::lang::String failAt_;
    cpp::lang::String provider_;
};

}  // namespace records_test
