// The form's layout in Win32: where each control stands for the window's client area at its
// dpi, the labels sized to their texts, the find line under the list; the font the controls are
// drawn in; and the window kept inside the work area it opens on.
#pragma once

#include <windows.h>

namespace pelmora {

// The window and the controls the layout places, by the form's names.
struct TFormControls {
    HWND Window;
    HWND Bevel1;
    HWND Label1;
    HWND Label2;
    HWND Label3;
    HWND ListView1;
    HWND StatusBar1;
    HWND ComboBox1;
    HWND Button1;
    HWND FindLabel1;
    HWND FindEdit1;
    HWND FindClose1;
};

// pixels at 96 dpi in a window at dpi.
int Scaled(int pixels, UINT dpi);

// Places the controls for the window's client area at dpi, the labels measured in font: the
// bevel spans the top, the status bar the bottom and the list (with the find line under it
// while shown) the space between them; the rest keep their place from the top left corner.
// Returns the list's width.
int LayOutControls(const TFormControls& controls, HFONT font, UINT dpi, bool findShown);
// Sizes the date and clock labels to their texts, measured in font, at dpi.
void SizeClockLabels(const TFormControls& controls, HFONT font, UINT dpi);

// The controls' font at dpi: the form's; where it is missing or draws the first label's caption
// wider than the form's label (under Wine), the first face in which it fits, else the one in
// which it is narrowest. The caller deletes it.
HFONT MakeFormFont(HWND label1, UINT dpi);

// Moves and shrinks window as far as it needs to stand inside the work area of its monitor.
void KeepInsideWorkArea(HWND window);

} // namespace pelmora
