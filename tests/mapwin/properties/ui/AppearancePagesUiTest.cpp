// The appearance pages in their real Qt windows: a page whose controls overlap or whose texts do
// not fit, a swatch left unpainted, or a click on a real widget that never reaches the page's
// field would pass every window-free test. Each page is saved as a PNG to be looked at.
#include "../../../uikit/ui/ModalDialogs.h"
#include "mapwin/cCVSTextAttributes.h"
#include "mapwin/properties/AppearancePages.h"
#include "mapwin/properties/MapPreferencesPages.h"
#include "uikit/ui/QtDialogHost.h"
#include "uikit/ui/TextFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace korvalin::mapwin {
namespace {

// At file scope because QApplication keeps referring to argc and argv for as long as it lives;
// argv ends with a null pointer, as main's does.
int argc = 1;
char arg0[] = "mapwin_properties_ui_tests";
char* argv[] = {arg0, nullptr};

TEST(AppearancePagesUi, EveryPageShowsItsControlsApartAndRecordsClicks)
{
    QApplication app(argc, argv);
    uikit::ui::QtDialogHost host;
    // The host is a local of this test, so the global pointer to it is cleared again at the end.
    uikit::SetDialogHost(&host);

    ControlPages pages;
    cCVSTextAttributes text;
    text.LoadIntoPage(pages);
    pages.fader.orientation.Load(1);
    // Two loads that differ stand for two selected controls that disagree, which makes the "Slot"
    // box mixed. Loading one value twice would not do.
    pages.fader.slot.Load(1);
    pages.fader.slot.Load(0);
    pages.fader.buttonShape.Load(2);
    pages.rotary.showScale.Load(1);
    pages.rotary.deadAngle.Load(90);
    pages.rotary.transparent.Load(0);
    for (auto* colour : {&pages.parametricEq.curve, &pages.parametricEq.markers, &pages.parametricEq.zeroDbLine,
                         &pages.parametricEq.active, &pages.parametricEq.bypassed})
        colour->Load(0x0000FF);
    pages.parametricEq.bypassed.Load(0x00FF00);  // mixed: the swatch shows no colour
    pages.crossover.bands[0].Load(0xFF0000);
    pages.crossover.bands[1].Load(0x00FF00);
    pages.crossover.selected.Load(0xFFFFFF);
    pages.crossover.unselected.Load(0);
    pages.bitmap.naturalWidth.Load(200);
    pages.bitmap.width.Load(200);
    pages.bitmap.height.Load(100);
    pages.bitmap.percentage.Load(100);
    pages.bitmap.style.Load(0);

    cPRPPropPageText textPage(pages.text);
    cPRPPropPageFader fader(pages.fader);
    cPRPPropPageMeter meter(pages.meter);
    cPRPPropPageRotary rotary(pages.rotary);
    cPRPPropPageBitmap bitmap(pages.bitmap);
    cPRPPropPageScale scale(pages.scale);
    cPRPPropPageParametricEQ eq(pages.parametricEq);
    cPRPPropPageCrossover crossover(pages.crossover);
    // This page holds its settings as its own members, so they are set on it directly and not
    // through ControlPages.
    cCVSViewPrefsMap map;
    map.gridSpacing = 10;
    map.displayEvery = 5;
    map.solidColour = 1;
    uikit::PropertySheet sheet("Object Properties");
    // The order here is the order of the tabs: the script below counts on nine pages, with the
    // Fader page at index 1.
    for (uikit::PropertyPage* page : std::initializer_list<uikit::PropertyPage*>{
             &textPage, &fader, &meter, &rotary, &bitmap, &scale, &eq, &crossover, &map})
        sheet.AddPage(*page);

    const QString folder = QStringLiteral(KORVALIN_PICTURES_DIR);
    QDir().mkpath(folder);
    // A failed ASSERT inside the script leaves only the script, so this flag tells the test
    // whether it ran to its end.
    bool checked = false;
    // Set up before RunSheet, which does not return until the sheet is closed.
    test::WhenDialogShows([&](QDialog& window) {
        auto* tabs = window.findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 9);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // Lets Qt show and lay out the page just chosen before its picture is taken and its
            // geometry read.
            QApplication::processEvents();
            QWidget* page = tabs->currentWidget();
            const std::string caption = tabs->tabText(i).toStdString();
            window.grab().save(folder + "/" + tabs->tabText(i).remove(' ') + ".png");
            // Starts empty for each page, since geometry is relative to the parent widget and
            // means nothing across pages.
            std::vector<QRect> placed;
            for (QWidget* w : page->findChildren<QWidget*>()) {
                bool control = false;
                // The controls carry their numeric id as object name. Children whose name is no
                // number, or is 0, are passed over, so a widget's inner parts do not count as
                // overlapping it.
                const int id = w->objectName().toInt(&control);
                if (!control || id == 0)
                    continue;
                EXPECT_TRUE(uikit::ui::TextFits(*w)) << caption << " " << id;
                // Each control is compared with those placed before it, which covers every pair
                // once; rectangles that merely adjoin do not intersect.
                for (const QRect& other : placed)
                    EXPECT_FALSE(other.intersects(w->geometry())) << caption << " " << id;
                placed.push_back(w->geometry());
            }
        }
        tabs->setCurrentIndex(1);  // the Fader page: its mixed "Slot" box through the real widget
        QApplication::processEvents();
        auto* slot = test::Control<QCheckBox>(window, cPRPPropPageFader::kSlotId);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->checkState(), Qt::PartiallyChecked);
        slot->click();
        window.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        checked = true;
    });
    EXPECT_EQ(host.RunSheet(sheet), uikit::kIdOk);
    EXPECT_TRUE(checked);
    // The click replaces the two loads that disagreed: the field ends with a definite 0, and a
    // count of -1 in place of a count of loads.
    EXPECT_EQ(pages.fader.slot.count, -1);
    EXPECT_EQ(pages.fader.slot.value, 0);
    uikit::SetDialogHost(nullptr);
}

}  // namespace
}  // namespace korvalin::mapwin
