#pragma once

#include <exception>
#include <string>
#include <string_view>

// Base of the exceptions the system throws for unexpected failures: a UTF-16
// message and the class name that catch sites put in front of it.
class Exception : public std::exception
{
public:
    explicit Exception(std::u16string_view message);
    ~Exception() override = default;

    // The class name as it appears in rendered failure texts ("Exception").
    virtual std::u16string_view className() const { return u"Exception"; }
    const std::u16string &message() const { return m_message; }
    // The message in UTF-8.
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    std::u16string m_message;
    std::string m_utf8;
};

// Thrown when a buffer cannot be allocated; the message is the failing method's signature.
class EOutOfMemoryError : public Exception
{
public:
    explicit EOutOfMemoryError(std::u16string_view message) : Exception(message) {}
    std::u16string_view className() const override { return u"EOutOfMemoryError"; }
};
