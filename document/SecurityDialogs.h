#pragma once

#include "document/KorvalinDoc.h"
#include "document/User.h"
#include "uikit/PropertySheet.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

/// @brief The modal pick list (template 149): texts in the caller's order in list box 1004;
/// OK only with a selection, a double-click picks as OK does. After OK, `Selection()` is the
/// chosen index; callers act only on OK with an index of 0 or more.
class PickListDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 149;
    static constexpr int kListId = 1004;

    PickListDialog(std::string title, std::vector<std::string> texts, int initial = -1);
    static uikit::DialogTemplate Layout();

    int Selection() const { return selection_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlChanged(int id) override;
    void OnDoubleClicked(int id) override;

private:
    std::string title_;
    std::vector<std::string> texts_;
    int selection_;
};

/// @brief The one-line prompt (template 157) whose caption is the prompt and whose edit (1011)
/// hides what is typed: used for passwords.
class TextPromptDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 157;
    static constexpr int kEditId = 1011;

    explicit TextPromptDialog(std::string prompt, std::string value = {});
    static uikit::DialogTemplate Layout();

    const std::string& Value() const { return value_; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;

private:
    std::string prompt_;
    std::string value_;
};

/// @brief The login of a protected design (template 222, "User Login"): every user's name in
/// drop-down 1134, the hidden password in edit 1025, the picture (bitmap 223) in 1123.
class cSECLoginDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 222;
    static constexpr int kNameList = 1134;
    static constexpr int kPasswordEdit = 1025;
    static constexpr int kPicture = 1123;
    static constexpr std::uint32_t kBitmapId = 223;

    explicit cSECLoginDialog(std::vector<std::string> userNames);
    static uikit::DialogTemplate Layout();

    const std::string& Name() const { return name_; }
    const std::string& Password() const { return password_; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;

private:
    std::vector<std::string> userNames_;
    std::string name_;
    std::string password_;
};

/// @brief The login asked through `cSECLoginDialog` in the installed dialog host.
class DialogLoginPrompt : public LoginPrompt {
public:
    bool Ask(const std::vector<std::string>& userNames, std::string& name, std::string& password) override;
};

/// @brief The "Security" page of the design's "File Properties" (template 223). It works on
/// copies of the users; the sheet takes them back on OK. A new user is asked for a password
/// (typed hidden, then confirmed) instead of taking the user name as one.
class cPRPPropPageSecurity : public uikit::PropertyPage {
public:
    static constexpr int kTemplateId = 223;
    static constexpr int kNameList = 1134;
    static constexpr int kLevelList = 1028;
    static constexpr int kStartMapList = 1181;
    static constexpr int kChange = 1025;
    static constexpr int kAddUser = 212;
    static constexpr int kRemoveUser = 1133;
    static constexpr int kSecurityCheck = 1137;

    cPRPPropPageSecurity();
    static uikit::DialogTemplate Layout();

    void SetLoggedInLevel(std::int32_t level) { loggedInLevel_ = level; }
    void SetSecurityEnabled(std::int32_t enabled) { securityEnabled_ = enabled; }
    /// Appends a copy of `user`.
    void AddUser(const cSECUser& user) { users_.push_back(std::make_unique<cSECUser>(user)); }
    /// The titles (without suffix) of the design's "Map Window" pages, in page order.
    void SetMapTitles(std::vector<std::string> titles) { mapTitles_ = std::move(titles); }

    const std::vector<std::unique_ptr<cSECUser>>& Users() const { return users_; }
    std::int32_t SecurityEnabled() const { return securityEnabled_; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;
    void OnControlChanged(int id) override;

private:
    cSECUser* Selected() const;
    void Refresh();
    void OnChange();
    void OnAddUser();
    void OnRemoveUser();
    void OnSecurityClicked();
    /// Asks for a new password and its confirmation; none on Cancel.
    static std::optional<std::string> AskNewPassword();

    std::int32_t loggedInLevel_ = 0;
    std::int32_t securityEnabled_ = 0;
    std::vector<std::unique_ptr<cSECUser>> users_;
    std::vector<std::string> mapTitles_;
};

}  // namespace korvalin
