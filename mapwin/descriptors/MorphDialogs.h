#pragma once

#include "uikit/Dialog.h"

#include <string>
#include <vector>

namespace korvalin::mapwin {

/// @brief "Select object to morph to": a list of the control types a control may become.
/// After OK, Choice() is the index picked, -1 when none was.
class MorphChoiceDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 4301;
    static constexpr int kListId = 1000;
    static constexpr const char* kCaption = "Select object to morph to";

    explicit MorphChoiceDialog(std::vector<std::string> entries);
    int Choice() const { return choice_; }
    static uikit::DialogTemplate Layout();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDoubleClicked(int id) override;

private:
    std::vector<std::string> entries_;
    int choice_ = -1;
};

/// @brief Asks for one line of text under a prompt ("Enter text for state 1"), titled
/// ("State 1"). After OK, Text() is what was typed.
class TextEntryDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 4302;
    static constexpr int kPromptId = 1001;
    static constexpr int kEditId = 1002;

    TextEntryDialog(std::string prompt, std::string title);
    const std::string& Text() const { return text_; }
    static uikit::DialogTemplate Layout();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;

private:
    std::string prompt_;
    std::string title_;
    std::string text_;
};

}  // namespace korvalin::mapwin
