// Shows the application-wide busy cursor for as long as the guard lives.
#pragma once

namespace pelmora {

class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace pelmora
