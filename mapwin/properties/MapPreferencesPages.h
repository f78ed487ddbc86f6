#pragma once

#include "uikit/PropertySheet.h"

#include <cstdint>
#include <string>

namespace korvalin {
class CCOMManagedResource;
}

namespace korvalin::mapwin {

/// @brief The background of a map page as the "Map" page changes it: the image it shows,
/// held by the page's data set.
class MapBackground {
public:
    virtual ~MapBackground() = default;
    virtual CCOMManagedResource* BackgroundImage() const = 0;
    /// Lets go of every image the data set holds, then holds `image` (null: none) as its
    /// background.
    virtual void SetBackgroundImage(CCOMManagedResource* image) = 0;
};

/// @brief The "Map" page (template 150) of the "Map Window Preferences" sheet: grid, background
/// colour or image, and the title block. The caller fills the members before the sheet runs
/// and reads them after OK. The background image is chosen on the page but given to the data
/// set only on OK, so Cancel leaves the page's background as it was and the data set never
/// points at an image it no longer holds.
class cCVSViewPrefsMap : public uikit::PropertyPage {
public:
    static constexpr int kTemplateId = 150;
    static constexpr int kGridSpacingId = 1011, kDisplayEveryId = 1012, kSnapToGridId = 1013, kDisplayGridId = 1014;
    static constexpr int kSolidColourId = 1022, kImageId = 1023, kColourButtonId = 1026, kImageButtonId = 1027;
    static constexpr int kShowTitleBlockId = 204;
    static constexpr int kGridSpacingSpinId = 1138, kDisplayEverySpinId = 1139;

    cCVSViewPrefsMap();
    static uikit::DialogTemplate Layout();

    /// The page's background; null for none (the image button then does nothing).
    MapBackground* dataSet = nullptr;
    std::uint32_t backgroundColour = 0;
    int snapToGrid = 0;
    int displayGrid = 0;
    int gridSpacing = 0;
    int displayEvery = 0;
    int solidColour = 0;
    int image = 0;
    int showTitleBlock = 0;

    /// The image the page will give the data set on OK while "Image" is checked.
    CCOMManagedResource* ChosenImage() const { return chosen_; }
    /// OK: the data set shows the chosen image, or none when "Image" is not checked.
    void OnApply() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;

private:
    void OnSolidColour();
    void OnImage();
    void OnColour();
    void OnImageButton();
    /// Shows the two background boxes and whether "Image" can be ticked.
    void ShowBackground();

    CCOMManagedResource* chosen_ = nullptr;
};

/// @brief The "Coefficients" page (template 339): a read-only list of a processing object's
/// coefficients, "index : value" in the C library's exponent form. The array is the caller's.
class CCoefficientsPage : public uikit::PropertyPage {
public:
    static constexpr int kTemplateId = 339;
    static constexpr int kListId = 1234;

    CCoefficientsPage() : CCoefficientsPage(0, nullptr) {}
    CCoefficientsPage(std::int32_t count, const float* coefficients);
    static uikit::DialogTemplate Layout();

    /// One line of the list.
    static std::string LineOf(int index, float coefficient);

protected:
    bool OnInitDialog() override;

private:
    void FillList();
    std::int32_t count_;
    const float* coefficients_;
};

}  // namespace korvalin::mapwin
