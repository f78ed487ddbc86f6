#pragma once

#include "uikit/CommandIds.h"

#include <optional>
#include <string>

namespace korvalin::uikit {

/// @brief The state a command-update pass asks for one command: enabled, check state (0 off,
/// 1 on, 2 indeterminate) and, when a handler sets it, a new text. Menus, bars and buttons
/// apply what the handlers set; a command that no target handles comes back disabled. A
/// handler that sets an empty text hides the command's menu item (an unused recent-file slot).
class CommandUi {
public:
    explicit CommandUi(CommandId id) : id_(id) {}

    CommandId Id() const { return id_; }
    void Enable(bool on = true) { enabled_ = on; }
    void SetCheck(int state = 1) { check_ = state; }
    void SetText(std::string text) { text_ = std::move(text); }

    bool Enabled() const { return enabled_; }
    int Check() const { return check_; }
    const std::optional<std::string>& Text() const { return text_; }

    /// True once a target took the command (by an update handler or a command handler).
    bool Handled() const { return handled_; }
    void MarkHandled() { handled_ = true; }

private:
    CommandId id_;
    bool enabled_ = false;
    int check_ = 0;
    std::optional<std::string> text_;
    bool handled_ = false;
};

}  // namespace korvalin::uikit
