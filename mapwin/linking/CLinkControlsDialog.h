#pragma once

#include "uikit/Dialog.h"

#include <vector>

namespace korvalin {
class CCOMManagedAES24Link;
class LawDefinition;
}  // namespace korvalin

namespace korvalin::mapwin {

/// @brief "Link controls" (template 266): gives each role of a law one of the values being
/// linked. Pick a role in 1004, then its value in 1005, which lists the values the role
/// takes; a value has one role at most, so giving it another frees the first. OK only when
/// every role has a value: the value list then holds the values in role order, without the
/// values no role took.
class CLinkControlsDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 266;
    static constexpr int kRoleList = 1004;
    static constexpr int kControlList = 1005;

    CLinkControlsDialog(std::vector<CCOMManagedAES24Link*>& values, LawDefinition& law);
    static uikit::DialogTemplate Layout();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlChanged(int id) override;

private:
    static constexpr int kNone = -1;
    void OnRoleSelChange();
    void OnControlSelChange();

    std::vector<CCOMManagedAES24Link*>& values_;
    LawDefinition& law_;
    std::vector<int> roleToValue_;
    std::vector<int> valueToRole_;
    std::vector<int> listToValue_;
};

}  // namespace korvalin::mapwin
