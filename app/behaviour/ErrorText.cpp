#include "app/behaviour/ErrorText.h"

namespace pelmora {

std::string ErrorDisplayText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

} // namespace pelmora
