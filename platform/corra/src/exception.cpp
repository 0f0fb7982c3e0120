/*
 * Implements an exception that carries a message, an error id and a provider, and that owns a heap
 * copy of its cause made through clone, so copying an exception copies its whole cause chain. The
 * message is either given directly or looked up by key through a resource loader. toString walks
 * the chain of causes. what() caches the UTF-8 form of that text in what_, which assignment
 * clears.
 */
#include "corra/exception.h"

#include "corra/resource.h"

namespace cpp {
namespace lang {

const int Exception::NO_MAPPED_ERROR_ID = -1;

Exception::Exception(const String& message, int errorId, const String& errorProvider)
    : message_(message), errorId_(errorId), errorProvider_(errorProvider) {}

// The cause is cloned, so the caller's cause object may be destroyed after this returns.
Exception::Exception(const String& message, const Exception& cause, int errorId,
                     const String& errorProvider)
    : message_(message), errorId_(errorId), errorProvider_(errorProvider), cause_(cause.clone()) {}

Exception::Exception(const util::IResourceLoader* loader, const String& key, int errorId,
                     const String& errorProvider)
    : Exception(loadText(loader, key), errorId, errorProvider) {}

Exception::Exception(const util::IResourceLoader* loader, const String& key, const Exception& cause,
                     int errorId, const String& errorProvider)
    : Exception(loadText(loader, key), cause, errorId, errorProvider) {}

Exception::Exception(const Exception& other)
    : std::exception(other),
      message_(other.message_),
      errorId_(other.errorId_),
      errorProvider_(other.errorProvider_),
      cause_(other.cause_ ? other.cause_->clone() : nullptr) {}

// The self-check keeps cause_ from being reset while it is being read. Clearing what_ makes the
// next what() rebuild its text from the new message.
Exception& Exception::operator=(const Exception& other) {
    if (this != &other) {
        message_ = other.message_;
        errorId_ = other.errorId_;
        errorProvider_ = other.errorProvider_;
        cause_.reset(other.cause_ ? other.cause_->clone() : nullptr);
        what_.clear();
    }
    return *this;
}

Exception::~Exception() = default;

Exception* Exception::clone() const { return new Exception(*this); }

// The object thrown is an Exception built from *this, not a copy of its dynamic type.
void Exception::raise() const { throw Exception(*this); }

const char16_t* Exception::getClassName() const { return u"Exception"; }

String Exception::toString() const {
    String text = String(getClassName()) + String(u": ") + message_;
    // Each cause adds its own line "caused by Name: message"; e.g. an exception with two nested
    // causes gives three lines.
    for (const Exception* c = cause_.get(); c != nullptr; c = c->getCause()) {
        text += String(u"\ncaused by ") + String(c->getClassName()) + String(u": ") +
                c->getMessage();
    }
    return text;
}

const char* Exception::what() const noexcept {
    try {
        // Built on the first call and reused after that. Because what() is noexcept, any failure
        // while converting falls back to a fixed name.
        if (what_.empty()) what_ = toString().toUtf8();
        return what_.c_str();
    } catch (...) {
        return "cpp::lang::Exception";
    }
}

String Exception::loadText(const util::IResourceLoader* loader, const String& key) {
    // Without a loader, the key itself becomes the message.
    return loader == nullptr ? key : loader->loadString(key);
}

ArgumentException::ArgumentException(const String& message, const String& argumentName,
                                     int errorId, const String& errorProvider)
    : Exception(message, errorId, errorProvider), argumentName_(argumentName) {}

// The argument part is appended after the whole base text, so it follows any cause lines.
String ArgumentException::toString() const {
    return Exception::toString() + String(u" (argument: ") + argumentName_ + String(u")");
}

}  // namespace lang
}  // namespace cpp
