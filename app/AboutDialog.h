#pragma once

#include "uikit/Dialog.h"
#include "uikit/Window.h"

#include <string>
#include <utility>
#include <vector>

namespace korvalin {

class PRSInfo;

namespace platform {
class Profile;
}

/// @brief A list of rows in two columns under a header, "Name" over the first three quarters of
/// the width and "Version" over the last quarter.
class CAPPComponentList : public uikit::Window {
public:
    static constexpr int kRowHeight = 16;
    using Row = std::pair<std::string, std::string>;

    void SetRows(std::vector<Row> rows);
    const std::vector<Row>& Rows() const { return rows_; }
    void OnPaint(gfx::DeviceContext& dc) override;

private:
    std::vector<Row> rows_;
};

/// @brief The About box's animation: a row of level bars rising and falling in a wave that runs
/// along the row, frame after frame for as long as the box is open. Drawn here rather than
/// played from a video resource.
class CAPPAboutAnimation : public uikit::Window {
public:
    static constexpr int kTimerId = 1;
    static constexpr int kFrameMs = 80;
    static constexpr int kFrames = 16;
    static constexpr int kBars = 8;
    /// Lit segments of a full bar; the top two are drawn in the warning colours.
    static constexpr int kSegments = 8;

    /// Starts again from the first frame.
    void Play();
    int Frame() const { return frame_; }
    /// Lit segments of `bar` in `frame`: a triangle wave, one step further along per bar.
    static int LitSegments(int frame, int bar);

    void OnPaint(gfx::DeviceContext& dc) override;
    void OnTimer(int id) override;

private:
    int frame_ = 0;
};

/// @brief The About box (template 100): the program's version and build, then the installed
/// components (name and version) and the macro libraries the class library holds (each
/// general-information record but the program's own, with its version number).
class CAPPAboutDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 100;
    static constexpr int kVersionId = 1112;
    static constexpr int kListId = 1214;
    static constexpr int kAnimationId = 1103;
    static constexpr int kBuild = 23;
    /// Where the components are listed, one "name=version" line each.
    static constexpr const char* kComponentsSection = "Components";
    /// The longest name or version shown, in bytes.
    static constexpr std::size_t kMostBytes = 256;

    /// `version` is the program's version text ("Version 1.20").
    CAPPAboutDialog(std::string version, std::vector<CAPPComponentList::Row> components,
                    std::vector<CAPPComponentList::Row> macros);
    static uikit::DialogTemplate Layout();

    /// The components listed in the profile, in the order they are written there.
    static std::vector<CAPPComponentList::Row> ComponentsOf(const platform::Profile& profile);
    /// Each general-information record of the library with its version ("%d"), but the one named
    /// "Korvalin" (in any case).
    static std::vector<CAPPComponentList::Row> MacrosOf(const PRSInfo& library);

    const CAPPComponentList& List() const { return list_; }
    CAPPAboutAnimation& Animation() { return animation_; }

protected:
    bool OnInitDialog() override;
    uikit::Window* CustomControl(int id) override;

private:
    std::string version_;
    std::vector<CAPPComponentList::Row> components_;
    std::vector<CAPPComponentList::Row> macros_;
    CAPPComponentList list_;
    CAPPAboutAnimation animation_;
};

}  // namespace korvalin
