/*
 * Creates one high-resolution printer on the first call and shares it afterwards.
 */
#include "uikit/ui/ProgramPrinter.h"

#include <QPrinter>

namespace korvalin::uikit::ui {

QPrinter& ProgramPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

}  // namespace korvalin::uikit::ui
