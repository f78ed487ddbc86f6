#pragma once

#include <string>

class QWidget;

namespace korvalin {

class CAPPKorvalinDoc;
class cKITListView;
namespace platform {
class Profile;
}

/// "Application..." (32914): the preferences sheet. True on OK; the caller then reads its
/// preferences again.
bool ShowPreferences(QWidget* parent, platform::Profile& profile);



/// The design's "File Properties" sheet: Security, Title Block and Chronik Filters. True on
/// OK, the choices then in the design.
bool ShowFileProperties(QWidget* parent, CAPPKorvalinDoc& document, platform::Profile* profile);

/// "Kit List" (32913): brings the design's kit list window to the front, or opens one as a
/// sub-window of `parent` when it is a QMdiArea (else as a window of its own). `title` names
/// the design in the report. The window offers Copy (Ctrl+C), Print (Ctrl+P), Print Preview and
/// F5.
QWidget* ShowKitList(QWidget* parent, CAPPKorvalinDoc& document, const std::string& title);

/// Closes the design's kit list window; the main frame calls it before the design closes (the
/// window's view holds the design's network).
void CloseKitList(CAPPKorvalinDoc& document);

/// Prints a kit list through the print dialog; false when cancelled or no printer.
bool PrintKitList(QWidget* parent, cKITListView& view);
/// Shows the kit list's printed pages, every one with its footer, in the print preview.
void PreviewKitList(QWidget* parent, cKITListView& view);

}  // namespace korvalin
