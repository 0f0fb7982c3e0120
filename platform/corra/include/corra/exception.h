// The exception family of the system. Every error the library reports is a
// cpp::lang::Exception or a class derived from it: a message, an int32 error
// id, an error provider (empty for none) and an optional cause, held as an
// owned copy so the exception can outlive the one it was built from.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "corra/string.h"

namespace cpp {
namespace util {
class IResourceLoader;
}

namespace lang {

class Exception : public std::exception {
public:
    // The id of an error that maps to no system error code.
    static const int NO_MAPPED_ERROR_ID;

    explicit Exception(const String& message, int errorId = NO_MAPPED_ERROR_ID,
                       const String& errorProvider = String::EMPTY);
    Exception(const String& message, const Exception& cause, int errorId = NO_MAPPED_ERROR_ID,
              const String& errorProvider = String::EMPTY);
    // The message is the loader's text of `key`; a null loader gives the key.
    Exception(const util::IResourceLoader* loader, const String& key,
              int errorId = NO_MAPPED_ERROR_ID, const String& errorProvider = String::EMPTY);
    Exception(const util::IResourceLoader* loader, const String& key, const Exception& cause,
              int errorId = NO_MAPPED_ERROR_ID, const String& errorProvider = String::EMPTY);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override;

    const String& getMessage() const { return message_; }
    int getErrorId() const { return errorId_; }
    const String& getErrorProvider() const { return errorProvider_; }
    // Null when there is no cause. Owned by this exception.
    const Exception* getCause() const { return cause_.get(); }

    // A heap copy of the most derived object; the caller owns it.
    virtual Exception* clone() const;
    // Throws a copy of the most derived object.
    [[noreturn]] virtual void raise() const;
    // Class name and message, then the causes, one per line.
    virtual String toString() const;
    virtual const char16_t* getClassName() const;

    const char* what() const noexcept override;

protected:
    static String loadText(const util::IResourceLoader* loader, const String& key);

private:
    String message_;
    int errorId_;
    String errorProvider_;
    std::unique_ptr<Exception> cause_;
    mutable std::string what_;
};

// Declares a class derived from Exception with the usual constructors,
// clone, raise and class name.
#define CORRA_DECLARE_EXCEPTION(Name, Base)                                                    \
    class Name : public Base {                                                                 \
        using BaseType = Base;                                                                 \
                                                                                               \
    public:                                                                                    \
        using BaseType::BaseType;                                                              \
        Name* clone() const override { return new Name(*this); }                               \
        [[noreturn]] void raise() const override { throw Name(*this); }                        \
        const char16_t* getClassName() const override { return u"" #Name; }                    \
    }

CORRA_DECLARE_EXCEPTION(OutOfMemoryException, Exception);
CORRA_DECLARE_EXCEPTION(NotImplementedException, Exception);
CORRA_DECLARE_EXCEPTION(FormatException, Exception);
CORRA_DECLARE_EXCEPTION(InvalidOperationException, Exception);

// A bad argument: the message and the argument's name.
class ArgumentException : public Exception {
public:
    ArgumentException(const String& message, const String& argumentName,
                      int errorId = NO_MAPPED_ERROR_ID, const String& errorProvider = String::EMPTY);
    ArgumentException* clone() const override { return new ArgumentException(*this); }
    [[noreturn]] void raise() const override { throw ArgumentException(*this); }
    const char16_t* getClassName() const override { return u"ArgumentException"; }
    String toString() const override;
    const String& getArgumentName() const { return argumentName_; }

private:
    String argumentName_;
};

// The parts of an exception as plain values, with a text added by whoever
// reports it.
struct ExceptionContent {
    String message;
    int errorId = Exception::NO_MAPPED_ERROR_ID;
    String errorProvider;
    String additionalText;

    ExceptionContent() = default;
    explicit ExceptionContent(const Exception& e)
        : message(e.getMessage()), errorId(e.getErrorId()), errorProvider(e.getErrorProvider()) {}
};

}  // namespace lang

namespace system {
CORRA_DECLARE_EXCEPTION(SharedLibraryException, lang::Exception);
}

namespace io {
CORRA_DECLARE_EXCEPTION(IOException, lang::Exception);
}

namespace xml {
CORRA_DECLARE_EXCEPTION(XmlConfigException, lang::Exception);
}

}  // namespace cpp
