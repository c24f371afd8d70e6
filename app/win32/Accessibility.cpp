#include "app/win32/Accessibility.h"

#include "app/behaviour/AccessibleTexts.h"
#include "app/win32/Utf.h"

#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>

#include <iterator>

namespace pelmora {

TAccessibleNames::~TAccessibleNames()
{
    Clear();
    if (FServices)
        FServices->Release();
    if (FComStarted)
        CoUninitialize();
}

void TAccessibleNames::Clear()
{
    static const MSAAPROPID properties[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
    if (FServices)
        for (HWND control : FControls)
            FServices->ClearHwndProps(control, DWORD(OBJID_CLIENT), CHILDID_SELF,
                                      const_cast<MSAAPROPID*>(properties),
                                      int(std::size(properties)));
    FControls.clear();
}

bool TAccessibleNames::Annotate(HWND control, const GUID& property, const wchar_t* value)
{
    if (!FTried) {
        FTried = true;
        // The window's thread is a single-threaded apartment, as the shell's calls want it.
        const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        FComStarted = SUCCEEDED(started);
        void* services = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IAccPropServices, &services)))
            FServices = static_cast<IAccPropServices*>(services);
    }
    return FServices && SUCCEEDED(FServices->SetHwndPropStr(control, DWORD(OBJID_CLIENT),
                                                            CHILDID_SELF, property, value));
}

void TAccessibleNames::Name(HWND control, const TAccessibleText& text)
{
    FControls.push_back(control);
    bool done = true;
    if (!text.Name.empty())
        done = Annotate(control, PROPID_ACC_NAME, Wide(text.Name).c_str());
    done = Annotate(control, PROPID_ACC_DESCRIPTION, Wide(text.Description).c_str()) && done;
    FAnnotated = FAnnotated && done;
}

} // namespace pelmora
