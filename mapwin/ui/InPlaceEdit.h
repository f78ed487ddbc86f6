#pragma once

namespace korvalin::mapwin::ui {

/// Lets the map controls open their in-place edit (a label's text, an edit control's number, a
/// scale's mark) in the Qt window of the view they are shown in. Installed for the program's
/// lifetime; an edit box lives as a child of that window until the edit ends.
void InstallInPlaceEdits();
/// Removes them again (the controls then open no edit box). Only tests call it.
void RemoveInPlaceEdits();

}  // namespace korvalin::mapwin::ui
