// Exception classes shared by the engine and the window: every failure is one of these.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pelmora {

// Base of all our exceptions; what() is the message the user sees.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Raised by the tokenizer: "<message> on line <n>".
class EParserError : public Exception {
public:
    EParserError(const std::string& message, int64_t line);
};

// An index outside a list: "List index out of bounds (<index>)".
class EListError : public Exception {
public:
    explicit EListError(int64_t index);
};

// Base of the stream and file errors.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// "Cannot open file <name>".
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& fileName);
};

// "Cannot create file <name>".
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& fileName);
};

// "Stream write error": fewer bytes were written than asked.
class EWriteError : public EStreamError {
public:
    EWriteError();
};

// "Stream read error": fewer bytes were read than a ReadBuffer asked for.
class EReadError : public EStreamError {
public:
    EReadError();
};

} // namespace pelmora
