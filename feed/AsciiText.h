// The ASCII rules, which xml/ and platform/ need too, are in platform/.
#pragma once

#include "platform/AsciiText.h"
