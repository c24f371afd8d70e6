// What a screen reader says for each of the window's controls: a name and a description in
// Czech, the same in every toolkit. A label's name is its own text, so it has a description only.
#pragma once

#include <string_view>

namespace pelmora {

// One control's name (empty: its own text names it) and the sentence that describes it.
struct TAccessibleText {
    std::string_view Name;
    std::string_view Description;
};

// The window itself; its name is the caption.
inline constexpr TAccessibleText kFormAccessible = {
    "", "Čtečka kanálů RSS a Atom: zadejte adresu kanálu a stiskněte OK."};
// Bevel1: the top band that groups the address, OK and the clock lines.
inline constexpr TAccessibleText kBevelAccessible = {"Adresa kanálu a čas",
                                                     "Pole adresy, tlačítko OK a hodiny."};
// Label1 names the address box.
inline constexpr TAccessibleText kLabel1Accessible = {"", "Popisek pole adresy kanálu."};
// Label2: the date line.
inline constexpr TAccessibleText kLabel2Accessible = {"", "Dnešní datum."};
// Label3: the clock line.
inline constexpr TAccessibleText kLabel3Accessible = {"", "Čas ve třech časových pásmech."};
// ComboBox1, named as Label1 names it.
inline constexpr TAccessibleText kComboBox1Accessible = {
    "URL adresa RRS kanálu",
    "Adresa kanálu RSS nebo Atom, vybraná ze seznamu nebo napsaná; Enter ji načte jako OK."};
// Button1, named by its caption.
inline constexpr TAccessibleText kButton1Accessible = {
    "OK", "Stáhne kanál z pole adresy a vypíše jeho položky do seznamu."};
// ListView1: the feed's entries.
inline constexpr TAccessibleText kListView1Accessible = {
    "Položky kanálu", "Řádky s titulkem, popisem, odkazem a datem; Enter nebo dvojklik otevře "
                      "odkaz vybraného řádku."};
// StatusBar1, so named while it shows no message; a message names it.
inline constexpr TAccessibleText kStatusBar1Accessible = {
    "Stavový řádek", "Průběh stahování, otevřený odkaz a zprávy."};

} // namespace pelmora
