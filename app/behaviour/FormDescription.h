// The main window's form, written once for every toolkit: the window's caption, place, client
// size and font, each control's place and caption, the list's columns and the timer's interval.
// Places are left, top, width and height in pixels at 96 dpi: the window's on the screen, the
// controls' in its client area. The Qt window's Unit1.ui says the same; a test holds it to this.
#pragma once

#include <array>

namespace pelmora {

// A place and size at 96 dpi.
struct TFormRect {
    int Left;
    int Top;
    int Width;
    int Height;
};

// One column of the list: its header's caption and its width at 96 dpi.
struct TFormColumn {
    const char* Caption;
    int Width;
};

// The window: its caption (the name and two blanks), its place on the screen and the size of
// its client area.
inline constexpr char kForm1Caption[] = "Pelmora  ";
inline constexpr TFormRect kForm1 = {249, 178, 684, 329};
// The font of every control that chooses none: its face, and its height in pixels and points.
inline constexpr char kFormFontFace[] = "MS Sans Serif";
inline constexpr int kFormFontPixels = 11;
inline constexpr int kFormFontPoints = 8;

// The controls, in the form's order. The labels size themselves to their texts; these are
// their sizes in the form.
inline constexpr TFormRect kBevel1 = {0, 0, 684, 65};
inline constexpr TFormRect kLabel1 = {8, 8, 121, 17};
inline constexpr char kLabel1Caption[] = "URL adresa RRS kanálu:";
inline constexpr TFormRect kLabel2 = {8, 40, 89, 13};
inline constexpr TFormRect kLabel3 = {136, 40, 537, 13};
inline constexpr TFormRect kListView1 = {0, 65, 684, 246};
inline constexpr TFormRect kStatusBar1 = {0, 311, 684, 18};
inline constexpr TFormRect kComboBox1 = {136, 8, 449, 21};
// The height of one row of the address box's drop-down list.
inline constexpr int kComboBox1ItemHeight = 13;
inline constexpr TFormRect kButton1 = {592, 8, 81, 25};
inline constexpr char kButton1Caption[] = "OK";

// The list's columns, left to right: title, description, link, date.
inline constexpr int kColumnCount = 4;
inline constexpr std::array<TFormColumn, kColumnCount> kListView1Columns = {{
    {"Titulek", 250},
    {"Popis", 200},
    {"URL", 50},
    {"Datum", 150},
}};

// How often the clock lines are written, in milliseconds.
inline constexpr int kTimer1Interval = 1000;

// The find line the window adds under the list: its label's caption and its close button's
// (a multiplication sign).
inline constexpr char kFindLabelCaption[] = "Najít:";
inline constexpr char kFindCloseCaption[] = "\u00D7";

} // namespace pelmora
