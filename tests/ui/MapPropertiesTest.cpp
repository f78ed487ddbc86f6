// A control's "Object Properties" opened from its map window in the running designer: the
// control's context menu over the view, the sheet through the designer's dialog host, and OK
// or Cancel deciding whether the control and the design change.
#include "../uikit/ui/ModalDialogs.h"
#include "ContextMenus.h"
#include "DesignerOnScreen.h"

#include "app/DesignerCommands.h"
#include "controls/cCVSDiscreteControl.h"
#include "doc/KorvalinDoc.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/properties/ControlPropertyPages.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewCommands.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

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

        document.SetModifiedFlag(false);
        ASSERT_TRUE(app.OnFileClose());
    }
    platform::SetUi(nullptr);
}

}  // namespace
}  // namespace korvalin
