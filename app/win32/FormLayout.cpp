#include "app/win32/FormLayout.h"

#include "app/behaviour/FormDescription.h"
#include "app/win32/Utf.h"

#include <algorithm>
#include <string>

namespace pelmora {

namespace {

// How far the combo box's drop-down list reaches below its field.
constexpr int kComboDropHeight = 200;
// The left column of the band ends before the address box and the clock line begin.
constexpr int kBandLeftColumnWidth = kComboBox1.Left - kLabel1.Left - 2;
// The find line's height and its label's width, at 96 dpi.
constexpr int kFindLineHeight = 24;
constexpr int kFindLabelWidth = 40;
// The form's font first; where it is missing or drawn wider (under Wine), a face whose
// caption of the first label fits the form's label, as the Qt window substitutes one.
constexpr const char* kFontFaces[] = {kFormFontFace, "Microsoft Sans Serif",
                                      "DejaVu Sans Condensed", "Liberation Sans Narrow", "Arial"};
constexpr UINT kPlaceOnly = SWP_NOZORDER | SWP_NOACTIVATE;

// Sized to its text at its place in the form, an empty label to one blank's size; at most
// maxWidth (at 96 dpi) wide when that is above 0.
void SizeLabel(HWND label, HFONT font, UINT dpi, const TFormRect& place, int maxWidth = 0)
{
    std::wstring text = WindowText(label);
    if (text.empty())
        text = L" ";
    const HDC context = GetDC(label);
    const HGDIOBJ previous = SelectObject(context, font);
    SIZE size{};
    GetTextExtentPoint32W(context, text.data(), int(text.size()), &size);
    SelectObject(context, previous);
    ReleaseDC(label, context);
    // Never over the control beside it, whatever the font draws.
    const int width = maxWidth > 0 ? std::min<int>(size.cx, Scaled(maxWidth, dpi)) : size.cx;
    SetWindowPos(label, nullptr, Scaled(place.Left, dpi), Scaled(place.Top, dpi), width, size.cy,
                 kPlaceOnly);
    InvalidateRect(label, nullptr, TRUE);
}

// A control of fixed place and size, at dpi.
void Place(HWND control, const TFormRect& place, UINT dpi, int extraHeight = 0)
{
    SetWindowPos(control, nullptr, Scaled(place.Left, dpi), Scaled(place.Top, dpi),
                 Scaled(place.Width, dpi), Scaled(place.Height + extraHeight, dpi), kPlaceOnly);
}

} // namespace

int Scaled(int pixels, UINT dpi)
{
    return MulDiv(pixels, int(dpi), 96);
}

void SizeClockLabels(const TFormControls& controls, HFONT font, UINT dpi)
{
    SizeLabel(controls.Label2, font, dpi, kLabel2, kBandLeftColumnWidth);
    SizeLabel(controls.Label3, font, dpi, kLabel3);
}

int LayOutControls(const TFormControls& controls, HFONT font, UINT dpi, bool findShown)
{
    RECT client{};
    GetClientRect(controls.Window, &client);
    const int width = client.right;
    SetWindowPos(controls.Bevel1, nullptr, 0, 0, width, Scaled(kBevel1.Height, dpi), kPlaceOnly);
    SizeLabel(controls.Label1, font, dpi, kLabel1, kBandLeftColumnWidth);
    SizeClockLabels(controls, font, dpi);
    // The box's window reaches down over its drop-down list.
    Place(controls.ComboBox1, kComboBox1, dpi, kComboDropHeight);
    Place(controls.Button1, kButton1, dpi);
    SendMessageW(controls.StatusBar1, WM_SIZE, 0, 0);
    RECT status{};
    GetWindowRect(controls.StatusBar1, &status);
    const int listTop = Scaled(kBevel1.Height, dpi);
    // The find line, while open, takes its height from the list's bottom.
    const int findHeight = findShown ? Scaled(kFindLineHeight, dpi) : 0;
    const int listHeight = client.bottom - listTop - (status.bottom - status.top) - findHeight;
    SetWindowPos(controls.ListView1, nullptr, 0, listTop, width, listHeight > 0 ? listHeight : 0,
                 kPlaceOnly);
    if (findShown) {
        const int top = listTop + std::max(listHeight, 0);
        const int margin = Scaled(2, dpi);
        const int inner = findHeight - 2 * margin;
        const int labelWidth = Scaled(kFindLabelWidth, dpi);
        SetWindowPos(controls.FindLabel1, nullptr, Scaled(4, dpi), top + margin, labelWidth,
                     inner, kPlaceOnly);
        const int editLeft = Scaled(4, dpi) + labelWidth;
        const int editWidth = std::max(width - editLeft - inner - Scaled(8, dpi), 0);
        SetWindowPos(controls.FindEdit1, nullptr, editLeft, top + margin, editWidth, inner,
                     kPlaceOnly);
        SetWindowPos(controls.FindClose1, nullptr, editLeft + editWidth + Scaled(4, dpi),
                     top + margin, inner, inner, kPlaceOnly);
    }
    return width;
}

HFONT MakeFormFont(HWND label1, UINT dpi)
{
    const std::wstring caption = WindowText(label1);
    const HDC context = GetDC(label1);
    HFONT chosen = nullptr;
    HFONT narrowest = nullptr;
    int narrowestWidth = 0;
    for (const char* face : kFontFaces) {
        const HFONT font = CreateFontW(-Scaled(kFormFontPixels, dpi), 0, 0, 0, FW_NORMAL, FALSE,
                                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                       DEFAULT_PITCH | FF_DONTCARE, Wide(face).c_str());
        const HGDIOBJ previous = SelectObject(context, font);
        SIZE size{};
        GetTextExtentPoint32W(context, caption.data(), int(caption.size()), &size);
        SelectObject(context, previous);
        if (size.cx <= Scaled(kLabel1.Width, dpi)) {
            chosen = font;
            break;
        }
        if (!narrowest || size.cx < narrowestWidth) {
            if (narrowest)
                DeleteObject(narrowest);
            narrowest = font;
            narrowestWidth = size.cx;
        } else {
            DeleteObject(font);
        }
    }
    ReleaseDC(label1, context);
    if (!chosen)
        return narrowest;
    if (narrowest)
        DeleteObject(narrowest);
    return chosen;
}

void KeepInsideWorkArea(HWND window)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    // As large as the form asks, as long as the work area holds it.
    const int width = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int height = std::min<int>(frame.bottom - frame.top, work.bottom - work.top);
    const int left = std::max<int>(work.left, std::min<int>(frame.left, work.right - width));
    const int top = std::max<int>(work.top, std::min<int>(frame.top, work.bottom - height));
    if (left != frame.left || top != frame.top || width != frame.right - frame.left ||
        height != frame.bottom - frame.top)
        SetWindowPos(window, nullptr, left, top, width, height, kPlaceOnly);
}

} // namespace pelmora
