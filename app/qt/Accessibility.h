// The window's controls named and described for screen readers, from the texts every toolkit
// shares.
#pragma once

class TForm1;

namespace pelmora {

// Gives each of form's controls its accessible name and description.
void NameControls(TForm1& form);

} // namespace pelmora
