// The window's controls named and described for screen readers, from the texts every toolkit
// shares: the system names a control by its label before it (the address box), by its caption
// (OK) or by its window text (the list, which never shows it); the descriptions, and the names
// the system cannot find, are annotations the accessibility runtime hands out for us.
#pragma once

#include <windows.h>

#include <vector>

struct IAccPropServices;

namespace pelmora {

struct TAccessibleText;

// The annotations of one window's controls, kept while the window lives.
class TAccessibleNames {
public:
    TAccessibleNames() = default;
    TAccessibleNames(const TAccessibleNames&) = delete;
    TAccessibleNames& operator=(const TAccessibleNames&) = delete;
    ~TAccessibleNames();

    // Gives control its accessible name (an empty one leaves the system's own) and description.
    void Name(HWND control, const TAccessibleText& text);
    // Takes the annotations back, while the controls still exist.
    void Clear();
    // Whether the annotations took (the runtime may offer none, as Wine's does not).
    bool Annotated() const { return FAnnotated; }

private:
    bool Annotate(HWND control, const GUID& property, const wchar_t* value);

    IAccPropServices* FServices = nullptr;
    bool FComStarted = false;
    bool FTried = false;
    bool FAnnotated = true;
    std::vector<HWND> FControls;
};

} // namespace pelmora
