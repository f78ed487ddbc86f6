#pragma once

#include "gfx/Metafile.h"
#include "images/CPictureStatic.h"
#include "uikit/PropertySheet.h"
#include "uikit/Window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvalin {

class CAPPKorvalinDoc;
class CCOMManagedResource;
namespace platform {
class Profile;
}

/// The fields of an enhanced metafile: the texts of its wide-character text records (type 84)
/// that are longer than two characters and stand between two bars, "|Project|" giving
/// "Project", in record order. Records whose character count runs past them give nothing.
std::vector<std::string> DiscoverTitleBlockFields(const std::vector<std::uint8_t>& enhancedMetafile);
/// The fields of a metafile of either kind: for a Windows metafile (".wmf", placeable or
/// plain) the texts of its text records, extended or not, between two bars.
std::vector<std::string> DiscoverTitleBlockFields(const gfx::Metafile& metafile);

/// @brief The ">" button of the title block page: a click shows the token menu at the
/// button's top right corner and hands the chosen command to the page.
class TokenButton : public uikit::Window {
public:
    std::function<void(uikit::CommandId)> onCommand;
    static uikit::MenuItem TokenMenu();
    void OnPaint(gfx::DeviceContext& dc) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
};

/// @brief The "Title Block" page (template 241) of the design's properties: the title-block
/// metafile, the frame and show flags, and a value for each field of the metafile, which may
/// hold the tokens [DATE], [FILE], [PATH], [MAP] and [USER] that map windows fill in.
class cPRPPropPageTitleBlock : public uikit::PropertyPage {
public:
    static constexpr int kTemplateId = 241;
    static constexpr int kPreviewId = 1123;
    static constexpr int kChooseId = 206;
    static constexpr int kFieldListId = 1163;
    static constexpr int kValueId = 1166;
    static constexpr int kDrawFrameId = 1167;
    static constexpr int kShowId = 1191;
    static constexpr int kTokenButtonId = 212;
    static constexpr uikit::CommandId kDateCommand = 32893;
    static constexpr uikit::CommandId kFileNameCommand = 32894;
    static constexpr uikit::CommandId kMapNameCommand = 32895;
    static constexpr uikit::CommandId kUserNameCommand = 32896;
    static constexpr uikit::CommandId kFilePathCommand = 32897;

    cPRPPropPageTitleBlock(CAPPKorvalinDoc* document, platform::Profile* profile);
    static uikit::DialogTemplate Layout();

    /// Replaces the value of the record with that name (1), or appends a record (0).
    int SetField(const std::string& name, const std::string& value);
    /// Fills the page from the document (flags, metafile, fields); after OK, ApplyTo writes
    /// them back.
    void LoadFrom(CAPPKorvalinDoc& document);
    void ApplyTo(CAPPKorvalinDoc& document) const;

    int drawFrame = 0;
    int showTitleBlocks = 0;
    CCOMManagedResource* metafile = nullptr;
    std::vector<std::pair<std::string, std::string>> fields;

    CPictureStatic& Preview() { return preview_; }
    TokenButton& Tokens() { return tokens_; }
    /// A token command of the ">" menu.
    void InsertToken(uikit::CommandId command);
    uikit::Window* CustomControl(int id) override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;
    void OnControlChanged(int id) override;

private:
    void DiscoverFields();
    void OnChoose();
    std::string SelectedField() const;

    CAPPKorvalinDoc* document_;
    platform::Profile* profile_;
    CPictureStatic preview_;
    TokenButton tokens_;
};

}  // namespace korvalin
