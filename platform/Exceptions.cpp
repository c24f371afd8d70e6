#include "Exceptions.h"

namespace pelmora {

EParserError::EParserError(const std::string& message, int64_t line)
    : Exception(message + " on line " + std::to_string(line)) {}

EListError::EListError(int64_t index)
    : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

EFOpenError::EFOpenError(const std::string& fileName)
    : EStreamError("Cannot open file " + fileName) {}

EFCreateError::EFCreateError(const std::string& fileName)
    : EStreamError("Cannot create file " + fileName) {}

EWriteError::EWriteError() : EStreamError("Stream write error") {}

EReadError::EReadError() : EStreamError("Stream read error") {}

} // namespace pelmora
