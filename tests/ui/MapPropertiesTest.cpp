// A control's "Object Properties" opened from its map window in the running designer: the
// control's context menu over the view, the sheet through the designer's dialog host, and OK
// or Cancel deciding whether the control and the design change.
#include "../uikit/ui/ModalDialogs.h"
#include "ContextMenus.h"
#include "DesignerOnScreen.h"
#include "ModalUser.h"

#include "app/DesignerCommands.h"
#include "classlib/CAES24Path.h"
#include "controls/cCVSDiscreteControl.h"
#include "controls/cCVSFader.h"
#include "document/KorvalinDoc.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/properties/AppearancePages.h"
#include "mapwin/properties/PageSet.h"
#include "mapwin/properties/ControlPropertyPages.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "uikit/CommandIds.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "model/WireEncoding.h"
#include "values/ValueKinds.h"

#include "platform/ModalWatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace korvalin {
namespace {

int argc = 1;
char arg0[] = "ui_tests";
char* argv[] = {arg0, nullptr};

/// A two-state switch whose sheet has the "General" page only.
struct SheetSwitch : controls::cCVSDiscreteControl {
    int GetKind() const override { return mapwin::kMapSwitch; }
    std::int32_t GetDescriptorCode() const override { return 0; }
    std::int16_t GetDescriptorCount() const override { return 2; }
    std::uint32_t GetPropertyPageMask() const override { return 0x1; }
    int GetContextMenuId() const override { return mapwin::kMenuControl; }
};

/// Chooses the item of that text in the next context menu once it shows (closes the menu when
/// it has none).
void ChooseInNextMenu(const QString& text, QStringList& offered)
{
    test::WhenNextMenuShows([text, &offered](QMenu& menu) {
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                offered << action->text();
        test::ChooseInMenu(menu, text);
    });
}

/// Ticks "Transparent" on the sheet's "General" page, then leaves by `button`; `picture`
/// (when not empty) gets the sheet drawn over `under` where it stands.
void ToggleTransparentThen(QDialogButtonBox::StandardButton button, QWidget* under, std::filesystem::path picture,
                           bool& shown)
{
    test::WhenDialogShows(mapwin::kObjectPropertiesCaption, [=, &shown](QDialog& sheet) {
        shown = true;
        auto* transparent = test::Control<QCheckBox>(sheet, mapwin::cPRPPropPageGeneral::kTransparentId);
        ASSERT_NE(transparent, nullptr);
        transparent->click();
        if (!picture.empty()) {
            const QRect window(under->mapToGlobal(QPoint(0, 0)), under->size());
            const QRect dialog(sheet.mapToGlobal(QPoint(0, 0)), sheet.size());
            const QRect both = window.united(dialog);
            QPixmap shot(both.size());
            shot.fill(Qt::darkGray);
            QPainter painter(&shot);
            painter.drawPixmap(window.topLeft() - both.topLeft(), under->grab());
            painter.drawPixmap(dialog.topLeft() - both.topLeft(), sheet.grab());
            painter.end();
            shot.save(QString::fromStdString(picture.string()));
        }
        sheet.findChild<QDialogButtonBox*>()->button(button)->click();
    });
}

/// Turns the sheet to its "Operation" page, as a user clicking its tab.
void ShowOperationPage(QDialog& sheet)
{
    auto* tabs = sheet.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("Operation"))
            tabs->setCurrentIndex(i);
}

TEST(MapProperties, AControlsSheetOpensFromItsMapWindowAndOkChangesItAndTheDesign)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("mapprops");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        mapwin::ui::MapWindow* map = designer.NewDesignWithMapWindow();
        ASSERT_NE(map, nullptr);
        CAPPKorvalinDoc& document = app.Document();
        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        ASSERT_NE(view.Container(), nullptr);
        ASSERT_EQ(view.Container()->mode, mapwin::kModeDesign);

        auto* control = new SheetSwitch;
        control->SetRect({40, 40, 120, 90});
        view.Container()->AddItem(control, {});
        ASSERT_EQ(view.Container()->ItemList().size(), 1u);
        document.SetModifiedFlag(false);

        // The first key or click of a session closes the splash and goes no further.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(map, &key);

        // The control's own menu, from a right click on it, opens its sheet; OK keeps the edit.
        QWidget* viewport = &map->HostAt(0).Viewport();
        const auto picture = std::filesystem::path(KORVALIN_PROGRAM_DIR) / "map-properties.png";
        QStringList offered;
        bool shown = false;
        ChooseInNextMenu(QStringLiteral("Properties..."), offered);
        ToggleTransparentThen(QDialogButtonBox::Ok, map, picture, shown);
        const QPoint at(60, 60);
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        EXPECT_TRUE(offered.contains(QStringLiteral("Bring To Front"))) << offered.join(", ").toStdString();
        ASSERT_TRUE(shown) << "the menu's Properties opened the sheet";
        EXPECT_EQ(control->selected, 1);
        EXPECT_EQ(control->transparent, 1);
        EXPECT_TRUE(document.IsModified());
        std::cout << "picture: " << picture << "\n";

        // The Object menu's Properties on the selected control; Cancel changes nothing.
        document.SetModifiedFlag(false);
        shown = false;
        ToggleTransparentThen(QDialogButtonBox::Cancel, map, {}, shown);
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kProperties));
        ASSERT_TRUE(shown);
        EXPECT_EQ(control->transparent, 1);
        EXPECT_FALSE(document.IsModified());

        // A button's Operation page and a meter's Meter page pick their picture from the
        // design's gallery.
        struct Case {
            std::int32_t type;
            const char* tab;
            int imageButton;
        };
        mapwin::cCVSControl* previous = control;
        int left = 160;
        for (const Case& c : {Case{mapwin::kMapSwitch, "Operation", mapwin::cPRPPropPageBistate::kImageButtonId},
                              Case{mapwin::kMapMeter, "Meter", mapwin::cPRPPropPageMeter::kImageButtonId}}) {
            SCOPED_TRACE(c.tab);
            auto* placed = mapwin::MakeMapObject(c.type);
            ASSERT_NE(placed, nullptr);
            placed->SetRect({left, 40, left + 40, 120});
            left += 60;
            view.Container()->AddItem(placed, {});
            previous->selected = 0;
            view.Container()->SelectItem(placed, 1, {});
            previous = placed;
            bool galleryShown = false;
            test::WhenDialogShows(mapwin::kObjectPropertiesCaption, [&](QDialog& sheet) {
                auto* tabs = sheet.findChild<QTabWidget*>();
                ASSERT_NE(tabs, nullptr);
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->tabText(i) == QString::fromLatin1(c.tab))
                        tabs->setCurrentIndex(i);
                auto* choose = test::Control<QPushButton>(sheet, c.imageButton);
                ASSERT_NE(choose, nullptr);
                test::WhenDialogShows("Gallery", [&](QDialog& gallery) {
                    galleryShown = true;
                    gallery.reject();
                });
                choose->click();
                sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            });
            ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kProperties));
            EXPECT_TRUE(galleryShown) << "the picture button found no design to choose from";
        }

        document.SetModifiedFlag(false);
        ASSERT_TRUE(app.OnFileClose());
    }
    platform::SetUi(nullptr);
}

// The program's timers and keys' commands run while a sheet is open, and what they ask can take
// the sheet's object away: a device deleted takes its block, a design closed takes every control.
// The sheet then closes as by Cancel, OK can store nothing, the going follows, and the designer
// goes on.
TEST(MapProperties, ASheetWhoseObjectGoesWhileItIsOpenClosesWithoutStoring)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("mapprops-gone");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        mapwin::ui::MapWindow* map = designer.NewDesignWithMapWindow();
        ASSERT_NE(map, nullptr);
        CAPPKorvalinDoc& document = app.Document();
        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        mapwin::cCVSObjectList& page = *view.Container();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(map, &key);

        // The device block's sheet, its device deleted while it is open.
        CDEVInfo& network = *document.Network();
        CDEVDeviceInstance* stage = network.CreateDevice(773, CAES24Path("", "Stage", ""));
        ASSERT_NE(stage, nullptr);
        mapwin::cCVSControl* block = mapwin::MakeDeviceBlock(stage->Path);
        ASSERT_NE(block, nullptr);
        block->SetRect({40, 40, 140, 90});
        page.AddItem(block, {});
        page.SelectItem(block, 1, {});
        bool closedWithItsDevice = false;
        test::WhenDialogShows(mapwin::kObjectPropertiesCaption, [&](QDialog& sheet) {
            // The block deleted by the view's Delete; its question comes once the sheet has ended.
            test::detail::WhenModalShows([](QDialog& d) { return qobject_cast<QMessageBox*>(&d) != nullptr; },
                                         [](QDialog& d) {
                                             auto* box = qobject_cast<QMessageBox*>(&d);
                                             EXPECT_TRUE(box->text().startsWith(QStringLiteral("Deleting devices")));
                                             box->button(QMessageBox::Yes)->click();
                                         });
            EXPECT_TRUE(view.RouteCommand(mapwin::view_cmd::kDeleteDevice));
            closedWithItsDevice = !sheet.isVisible();
            // A click that would still reach OK stores nothing and checks no name.
            sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kProperties));
        EXPECT_TRUE(closedWithItsDevice);
        EXPECT_TRUE(testing::WaitFor([&] { return page.ItemList().empty(); })) << "the block went with its device";
        EXPECT_TRUE(network.GetDevices().empty());

        // Two controls' sheet, the design closed under it.
        auto* first = new SheetSwitch;
        first->SetRect({40, 40, 120, 90});
        page.AddItem(first, {});
        auto* second = new SheetSwitch;
        second->SetRect({160, 40, 240, 90});
        page.AddItem(second, {});
        page.SelectItem(first, 1, {});
        page.SelectItem(second, 1, {});
        ASSERT_EQ(page.CountSelected(), 2);
        bool closedWithTheDesign = false;
        test::WhenDialogShows(mapwin::kObjectPropertiesCaption, [&](QDialog& sheet) {
            test::Control<QCheckBox>(sheet, mapwin::cPRPPropPageGeneral::kTransparentId)->click();
            document.SetModifiedFlag(false);
            // The tick is the user's entry: they are told, after the going, that it was not applied.
            test::detail::WhenModalShows([](QDialog& d) { return qobject_cast<QMessageBox*>(&d) != nullptr; },
                                         [](QDialog& d) {
                                             auto* box = qobject_cast<QMessageBox*>(&d);
                                             EXPECT_TRUE(box->text().contains(QStringLiteral("its changes were not applied")))
                                                 << box->text().toStdString();
                                             box->button(QMessageBox::Ok)->click();
                                         });
            ASSERT_TRUE(app.MainFrame()->RouteCommand(uikit::cmd::kFileClose));
            closedWithTheDesign = !sheet.isVisible();
            sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        // The view goes with the design while its command runs: the command is routed as the
        // map window's menu routes it, and nothing of the view is used afterwards.
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kProperties));
        EXPECT_TRUE(closedWithTheDesign);
        // Nothing the sheet held was stored before the design closed (it would have asked).
        EXPECT_TRUE(testing::WaitFor([&] { return !app.HasDesign(); }));
    }
    platform::SetUi(nullptr);
}

// The example design's fader on the rack's gain: its sheet's "Operation" page shows the gain's
// present value and its limits as the gain writes itself, in decibels, and a limit typed in
// decibels reaches the gain's law.
TEST(MapProperties, AFadersOperationPageShowsItsGainInDecibels)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("mapprops-gain");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        DesignerApp& app = designer.App();
        // The first key of a session only closes the splash.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ui::MainWindow*>(w)) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
                QApplication::sendEvent(w, &key);
            }
        testing::ModalUser user;
        user.Then(testing::ChooseFile(std::filesystem::path(KORVALIN_PROGRAM_DIR) / "examples" / "StageRack.kdf"));
        ASSERT_TRUE(app.MainFrame()->RouteCommand(uikit::cmd::kFileOpen));
        ASSERT_TRUE(testing::WaitFor([&] { return user.Done(); }));
        ASSERT_TRUE(app.HasDesign());
        auto* page = dynamic_cast<mapwin::CCVSDataSet*>(app.Document().pages.front().get());
        ASSERT_NE(page, nullptr);
        mapwin::ui::MapWindow* map = mapwin::ui::FindMapWindowOf(*page);
        ASSERT_NE(map, nullptr);
        controls::cCVSFader* fader = nullptr;
        for (diagram::CDiagramItem* item : page->Container().ItemList())
            fader = fader ? fader : dynamic_cast<controls::cCVSFader*>(item);
        ASSERT_NE(fader, nullptr);
        CCOMManagedContinuous* gain = fader->Value();
        ASSERT_NE(gain, nullptr);
        ASSERT_EQ(gain->GetDataType(), kWireDecibels);
        gain->law.SetValue(-6.0);
        double lowest = 0, highest = 0;
        gain->law.GetLimitRange(lowest, highest);
        ASSERT_EQ(highest, 10.0) << "the gain's top";

        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        view.Container()->SelectItem(fader, 1, {});
        std::map<int, QString> shown;
        bool enabledCurrent = true;
        const auto picture = std::filesystem::path(KORVALIN_PROGRAM_DIR) / "map-properties-gain.png";
        test::WhenDialogShows(mapwin::kObjectPropertiesCaption, [&](QDialog& sheet) {
            ShowOperationPage(sheet);
            using Page = mapwin::cPRPPropPageContinuous;
            for (int id : {Page::kCurrentId, Page::kMaxId, Page::kMinId})
                if (auto* box = test::Control<QLineEdit>(sheet, id))
                    shown[id] = box->text();
            if (auto* current = test::Control<QLineEdit>(sheet, Page::kCurrentId))
                enabledCurrent = current->isEnabled();
            sheet.grab().save(QString::fromStdString(picture.string()));
            auto* max = test::Control<QLineEdit>(sheet, Page::kMaxId);
            ASSERT_NE(max, nullptr);
            max->selectAll();
            QTest::keyClicks(max, QStringLiteral("6 dB"));
            sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kProperties));
        std::cout << "picture: " << picture << "\n";
        using Page = mapwin::cPRPPropPageContinuous;
        EXPECT_EQ(shown[Page::kCurrentId], QStringLiteral("- 6.0 dB"));
        EXPECT_FALSE(enabledCurrent) << "the present value is shown, not edited";
        EXPECT_EQ(shown[Page::kMaxId], QStringLiteral("+ 10.0 dB"));
        EXPECT_TRUE(shown[Page::kMinId].endsWith(QStringLiteral("dB")) || shown[Page::kMinId] == QStringLiteral("-INF"))
            << shown[Page::kMinId].toStdString();
        gain->law.GetLimitRange(lowest, highest);
        EXPECT_EQ(highest, 6.0);

        // The number of marks is held to 2..2000 as it is typed: the box the page rewrites
        // keeps the caret where the user typed.
        QString marksText;
        int marksCaret = -1;
        test::WhenDialogShows(mapwin::kObjectPropertiesCaption, [&](QDialog& sheet) {
            ShowOperationPage(sheet);
            auto* marks = test::Control<QLineEdit>(sheet, mapwin::cPRPPropPageContinuous::kMarksId);
            ASSERT_NE(marks, nullptr);
            marks->setFocus();
            marks->setText(QStringLiteral("500"));
            marks->setCursorPosition(0);
            QTest::keyClick(marks, Qt::Key_9);
            marksText = marks->text();
            marksCaret = marks->cursorPosition();
            sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kProperties));
        EXPECT_EQ(marksText, QStringLiteral("2000"));
        EXPECT_EQ(marksCaret, 1) << "the caret jumped when the page rewrote the box";

        app.Document().SetModifiedFlag(false);
        ASSERT_TRUE(app.OnFileClose());
    }
    platform::SetUi(nullptr);
}

// A fader placed from "New Control" is bound to nothing yet: its "Operation" page offers its
// marks, but no limits it does not have, and OK leaves it as it was.
TEST(MapProperties, AnUnboundFadersOperationPageOffersNoLimits)
{
    QApplication qtApp(argc, argv);
    ui::QtUiServices services;
    platform::SetUi(&services);
    testing::BlankScreenProfile profile("mapprops-unbound");
    {
        testing::DesignerOnScreen designer(services);
        ASSERT_TRUE(designer.Start(profile.Path()));
        mapwin::ui::MapWindow* map = designer.NewDesignWithMapWindow();
        ASSERT_NE(map, nullptr);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(map, &key);
        mapwin::CCVSView& view = map->Frame().ViewAt(0);
        auto* fader = dynamic_cast<controls::cCVSFader*>(mapwin::MakeMapObject(mapwin::kMapFader));
        ASSERT_NE(fader, nullptr);
        fader->SetRect({40, 40, 70, 160});
        view.Container()->AddItem(fader, {});
        ASSERT_EQ(fader->Value(), nullptr);
        view.Container()->SelectItem(fader, 1, {});

        using Page = mapwin::cPRPPropPageContinuous;
        struct Shown {
            bool enabled = false;
            QString text;
        };
        std::map<int, Shown> shown;
        const auto picture = std::filesystem::path(KORVALIN_PROGRAM_DIR) / "map-properties-unbound.png";
        test::WhenDialogShows(mapwin::kObjectPropertiesCaption, [&](QDialog& sheet) {
            ShowOperationPage(sheet);
            for (int id : {Page::kMarksId, Page::kMaxId, Page::kMinId})
                if (auto* box = test::Control<QLineEdit>(sheet, id))
                    shown[id] = {box->isEnabled(), box->text()};
            sheet.grab().save(QString::fromStdString(picture.string()));
            sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        ASSERT_TRUE(view.RouteCommand(mapwin::view_cmd::kProperties));
        std::cout << "picture: " << picture << "\n";
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_TRUE(shown[Page::kMarksId].enabled);
        EXPECT_EQ(shown[Page::kMarksId].text, QStringLiteral("11"));
        EXPECT_FALSE(shown[Page::kMaxId].enabled) << "a limit the fader has no value for is offered";
        EXPECT_FALSE(shown[Page::kMinId].enabled);
        EXPECT_EQ(fader->marks, 11);
        designer.App().Document().SetModifiedFlag(false);
    }
    platform::SetUi(nullptr);
}

}  // namespace
}  // namespace korvalin
