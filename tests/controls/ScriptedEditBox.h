#pragma once

// An in-place edit box without a window: the test types into it and ends it through the
// box's own events.

#include "controls/cCVSInPlaceEdit.h"

#include <string>

namespace korvalin::test {

struct ScriptedEditBox : controls::cCVSInPlaceEdit {
    using cCVSInPlaceEdit::cCVSInPlaceEdit;
    void SetFormatRect(const gfx::Rect& r) override { rect = r; }
    void SetFont(const gfx::LogFont&) override {}
    void SetText(const std::string& t) override { typed = t; }
    void SelectAllAndFocus() override {}
    std::string Text() const override { return typed; }
    std::string typed;
    gfx::Rect rect;
};

}  // namespace korvalin::test
