#pragma once

class QPrinter;

namespace korvalin::uikit::ui {

/// The program's one printer: what *Print Setup* chose stays with it, so every window that
/// prints (map pages, the kit list) prints on that printer with that page.
QPrinter& ProgramPrinter();

}  // namespace korvalin::uikit::ui
