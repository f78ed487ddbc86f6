// Edits that reach from one design window into another, in the running designer's real windows
// (offscreen): a processing-object box dragged, or copied and pasted, from one device's
// configuration window into another's gets an object of that device, so that deleting the
// original and saving read nothing freed; and a control-port window that closes, or whose
// device goes, forgets its own undo steps only, though a macro window's step is in the history.
#include "DesignerWindowsTest.h"
#include "MainMenus.h"
#include "ModalUser.h"

#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "cfgedit/macrowin/MacroForm.h"
#include "cfgedit/ports/ControlPortFrame.h"
#include "cfgedit/ports/ControlPortView.h"
#include "cfgedit/ports/ui/ControlPortWindow.h"
#include "cfgedit/ui/ConfigWindow.h"
#include "cfgedit/ui/MacroWindow.h"
#include "cfgedit/window/CCFGDeviceLayoutView.h"
#include "cfgedit/window/CCFGFrame.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/OptionDescriptorRecord.h"
#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"
#include "document/KorvalinDoc.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "widgets/RenameDialog.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <unistd.h>

namespace korvalin {
namespace {

using namespace korvalin::testing;

constexpr std::uint32_t kSmallProcessor = 771;  // 4700
constexpr std::uint32_t kEqClass = 310;
constexpr std::uint32_t kContactProcessor = 773;  // 4760II: contact closures to assign

/// The designer on its real windows with a new design open; the design is closed without a
/// question at the end, however the test ends.
class EditingAcrossWindows : public DesignerWindowsTest {
protected:
    EditingAcrossWindows() : DesignerWindowsTest("editing") {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DesignerWindowsTest::SetUp());
        ASSERT_NE(designer_->NewDesignWithMapWindow(), nullptr);
    }
    void TearDown() override
    {
        DesignerWindowsTest::TearDown();
        std::filesystem::remove(saved_);
    }
    CDEVInfo& Network() { return *App().Document().Network(); }

    /// Design > Configure... on the device: its configuration window, put at `place` in the
    /// main window's client area.
    cfgwin::ui::ConfigWindow* Configure(CDEVDeviceInstance& device, const QRect& place)
    {
        EXPECT_TRUE(Network().SelectDevice(&device));
        if (!Choose(*main_, QStringLiteral("Design"), QStringLiteral("Configure...")))
            return nullptr;
        for (QMdiSubWindow* sub : Client().subWindowList())
            if (auto* window = dynamic_cast<cfgwin::ui::ConfigWindow*>(sub->widget());
                window && Layout(*window).Configuration() == device.GetCurrentConfiguration()) {
                sub->showNormal();
                sub->setGeometry(place);
                QApplication::processEvents();
                return window;
            }
        ADD_FAILURE() << "no configuration window of " << device.Path.GetText();
        return nullptr;
    }
    static CCFGLayoutModel& Layout(cfgwin::ui::ConfigWindow& window) { return *window.Frame().LayoutView().Model(); }
    static QWidget& Canvas(cfgwin::ui::ConfigWindow& window) { return window.LayoutHost().Viewport(); }
    /// Where the element shows in its window's canvas: the middle of its rectangle.
    static QPoint OnScreen(cfgwin::ui::ConfigWindow& window, diagram::CDiagramItem& item)
    {
        const gfx::Rect r = item.ItemRect();
        const gfx::Point scrolled = window.Frame().LayoutView().ScrollPosition();
        return {(r.left + r.right) / 2 - scrolled.x, (r.top + r.bottom) / 2 - scrolled.y};
    }
    static void Mouse(QWidget& on, QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), on.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&on, &event);
    }
    /// A click on the element: it alone is selected.
    static void Click(cfgwin::ui::ConfigWindow& window, diagram::CDiagramItem& item)
    {
        const QPoint at = OnScreen(window, item);
        Mouse(Canvas(window), QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(Canvas(window), QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    void Activate(QWidget& window)
    {
        uikit::ui::BringToFront(&window);
        QApplication::processEvents();
    }

    std::filesystem::path saved_ =
        std::filesystem::temp_directory_path() / ("kv_editing_" + std::to_string(::getpid()) + ".kdf");
};

TEST_F(EditingAcrossWindows, ABoxBroughtIntoAnotherDevicesWindowGetsAnObjectOfThatDevice)
{
    enum class Way { Drag, CopyAndPaste };
    for (const Way way : {Way::Drag, Way::CopyAndPaste}) {
        SCOPED_TRACE(way == Way::Drag ? "dragged" : "copied and pasted");
        const std::string suffix = way == Way::Drag ? "D" : "P";
        CDEVDeviceInstance* from = Network().CreateDevice(kSmallProcessor, CAES24Path("Net", "From" + suffix, ""));
        CDEVDeviceInstance* to = Network().CreateDevice(kSmallProcessor, CAES24Path("Net", "To" + suffix, ""));
        ASSERT_TRUE(from && to);
        cfgwin::ui::ConfigWindow* source = Configure(*from, {0, 0, 530, 560});
        cfgwin::ui::ConfigWindow* target = Configure(*to, {550, 0, 530, 560});
        ASSERT_TRUE(source && target);

        // An equaliser whose first option is not at the class's default.
        const std::size_t targetBefore = Layout(*target).ItemList().size();
        source->Frame().LayoutView().DropProcessingObject(kEqClass, {260, 300});
        auto* original = dynamic_cast<CCFGObjectBox*>(Layout(*source).ItemList().back());
        ASSERT_TRUE(original && original->GetObject());
        CDEVProcessingObjectInstance* originalObject = original->GetObject();
        ASSERT_FALSE(originalObject->GetClass()->GetOptions().empty());
        const OptionDescriptorRecord& option = *originalObject->GetClass()->GetOptions().front();
        ASSERT_GE(option.ValueNames.size(), 2u);
        const std::uint16_t chosen = originalObject->GetOptionValueFor(option) == 1 ? 0 : 1;
        originalObject->SetOptionValueFor(option, chosen);
        original->RebuildPins();
        QApplication::processEvents();

        if (way == Way::Drag) {
            // Pressed on the box, moved a little, then over the other window and let go there.
            QWidget& canvas = Canvas(*source);
            const QPoint press = OnScreen(*source, *original);
            const QPoint release = canvas.mapFromGlobal(Canvas(*target).mapToGlobal(QPoint(200, 200)));
            Mouse(canvas, QEvent::MouseButtonPress, press, Qt::LeftButton);
            Mouse(canvas, QEvent::MouseMove, press + QPoint(10, 10), Qt::LeftButton);
            Mouse(canvas, QEvent::MouseMove, release, Qt::LeftButton);
            Mouse(canvas, QEvent::MouseButtonRelease, release, Qt::NoButton);
        } else {
            Activate(*source);
            Click(*source, *original);
            ASSERT_TRUE(Choose(*main_, QStringLiteral("Edit"), QStringLiteral("Copy")));
            Activate(*target);
            ASSERT_TRUE(Choose(*main_, QStringLiteral("Edit"), QStringLiteral("Paste")));
        }
        QApplication::processEvents();

        ASSERT_EQ(Layout(*target).ItemList().size(), targetBefore + 1);
        auto* copy = dynamic_cast<CCFGObjectBox*>(Layout(*target).ItemList().back());
        ASSERT_NE(copy, nullptr);
        CDEVProcessingObjectInstance* copyObject = copy->GetObject();
        ASSERT_NE(copyObject, nullptr);
        EXPECT_NE(copyObject, originalObject) << "an object of its own";
        EXPECT_TRUE(to->HasObject(copyObject));
        EXPECT_FALSE(from->HasObject(copyObject));
        EXPECT_FALSE(to->HasObject(originalObject));
        EXPECT_EQ(copyObject->GetOptionValueFor(option), chosen) << "with the original's option settings";
        EXPECT_EQ(original->GetObject(), originalObject);

        // The original deleted (Yes to the question): the copy keeps its object.
        {
            ModalUser user;
            user.Then(Box(QStringLiteral("Deleting a processing object"), QMessageBox::Yes));
            Activate(*source);
            Click(*source, *original);
            QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(&Canvas(*source), &del);
            ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
        }
        EXPECT_TRUE(Layout(*source).Boxes().empty());
        EXPECT_TRUE(from->GetCurrentConfiguration()->GetProcessingObjects().empty());
        EXPECT_EQ(to->GetCurrentConfiguration()->GetProcessingObjects(),
                  std::vector<CDEVProcessingObjectInstance*>{copyObject});
        EXPECT_EQ(copy->GetObject(), copyObject);
        EXPECT_TRUE(to->HasObject(copyObject));
    }

    // File > Save writes the design: every object it reaches is alive.
    ModalUser user;
    user.Then(ChooseFile(saved_));
    ASSERT_TRUE(Choose(*main_, QStringLiteral("File"), QStringLiteral("Save")));
    ASSERT_TRUE(WaitFor([&] { return user.Done() && !App().Document().IsModified(); }));
    EXPECT_GT(std::filesystem::file_size(saved_), 0u);
}

TEST_F(EditingAcrossWindows, AControlPortWindowForgetsOnlyItsOwnStepsWhenItClosesOrItsDeviceGoes)
{
    ASSERT_TRUE(Choose(*main_, QStringLiteral("View"), QStringLiteral("Macro Creation View")));
    auto* macros = ChildWindow<cfgwin::ui::MacroWindow>(Client());
    ASSERT_NE(macros, nullptr);
    CDEVDeviceInstance& macroDevice = *App().Document().MacroDevice();
    struct Case {
        const char* name;
        bool deleteDevice;
    };
    for (const Case& c : {Case{"the window closed", false}, Case{"its device deleted", true}}) {
        SCOPED_TRACE(c.name);
        // New, a name, OK: the macro's step is the newest in the history.
        const std::size_t macrosBefore = macroDevice.Configurations.size();
        {
            ModalUser user;
            user.Then([](QWidget& w) {
                auto* name = Control<QLineEdit>(w, RenameDialog::kEditId);
                if (!name)
                    return false;
                name->setText(QStringLiteral("Strip"));
                emit name->textEdited(name->text());
                Control<QPushButton>(w, 1)->click();
                return true;
            });
            Activate(*macros);
            macros->Button(macrowin::macro_id::kNew).click();
            ASSERT_TRUE(WaitFor([&] { return user.Done(); }));
        }
        ASSERT_EQ(macroDevice.Configurations.size(), macrosBefore + 1);
        const std::int32_t steps = UndoHistory::Instance().GetCommittedCount();
        ASSERT_GT(steps, 0);

        CDEVDeviceInstance* device = Network().CreateDevice(kSmallProcessor, CAES24Path("Net", c.name, ""));
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(Network().SelectDevice(device));
        ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Control Ports...")));
        QPointer<ports::ui::ControlPortWindow> ports = ChildWindow<ports::ui::ControlPortWindow>(Client());
        ASSERT_FALSE(ports.isNull());
        if (c.deleteDevice)
            EXPECT_TRUE(Network().DeleteDevice(device));
        else
            uikit::ui::OuterFrameOf(ports.data())->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ports.isNull());
        if (!c.deleteDevice) {
            // The macro's step stayed, and undoes the macro still.
            ASSERT_EQ(UndoHistory::Instance().GetCommittedCount(), steps);
            UndoHistory::Instance().Undo();
            EXPECT_EQ(macroDevice.Configurations.size(), macrosBefore);
        }
    }
}

TEST_F(EditingAcrossWindows, AControlPortWindowClosedTakesOnlyItsOwnStepsAnotherPortWindowKeepsItsOwn)
{
    // Two devices, each with an assignment on its first input shown in its own control-port
    // window, where the user drags it to the fourth input: one step in each window. The first
    // window closes.
    struct Shown {
        CDEVDeviceInstance* device = nullptr;
        QPointer<ports::ui::ControlPortWindow> window;
    };
    Shown shown[2];
    const std::int32_t before = UndoHistory::Instance().GetCommittedCount();
    for (int i = 0; i < 2; ++i) {
        Shown& s = shown[i];
        s.device = Network().CreateDevice(kContactProcessor, CAES24Path("Net", i == 0 ? "Closed" : "Open", ""));
        ASSERT_NE(s.device, nullptr);
        auto item = std::make_unique<cCCPPortItem>(cCCPPortItem::kInput);
        item->Type = PortPreset;
        item->Bank = 0;
        item->Port = 0;
        s.device->GetCurrentConfiguration()->PortItems.push_back(std::move(item));
        ASSERT_TRUE(Network().SelectDevice(s.device));
        ASSERT_TRUE(Choose(*main_, QStringLiteral("Design"), QStringLiteral("Control Ports...")));
        for (QMdiSubWindow* sub : Client().subWindowList())
            if (auto* window = dynamic_cast<ports::ui::ControlPortWindow*>(sub->widget());
                window && &window->Frame().Device() == s.device)
                s.window = window;
        ASSERT_FALSE(s.window.isNull()) << i;
        Activate(*s.window);

        ports::cCCPView& view = s.window->Frame().Ports();
        QWidget& viewport = s.window->PortsHost().Viewport();
        auto centre = [&view](int port) {
            const gfx::Rect& r = view.Blocks()[0].ports[static_cast<std::size_t>(port)].rect;
            const gfx::Point scrolled = view.ScrollPosition();
            return QPoint((r.left + r.right) / 2 - scrolled.x, (r.top + r.bottom) / 2 - scrolled.y);
        };
        QTest::mousePress(&viewport, Qt::LeftButton, {}, centre(0));
        QMouseEvent move(QEvent::MouseMove, QPointF(centre(3)), viewport.mapToGlobal(QPointF(centre(3))), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(&viewport, &move);
        QTest::mouseRelease(&viewport, Qt::LeftButton, {}, centre(3));
        ASSERT_EQ(s.device->GetCurrentConfiguration()->PortItems.at(0)->Port, 3) << i;
    }
    ASSERT_EQ(UndoHistory::Instance().GetCommittedCount(), before + 2);

    // (A device deleted clears the whole history, every editor's steps: its window's going
    // cannot be told apart there.)
    uikit::ui::OuterFrameOf(shown[0].window.data())->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown[0].window.isNull());
    ASSERT_FALSE(shown[1].window.isNull());
    // The other window's step stayed, and undoes its drag.
    ASSERT_EQ(UndoHistory::Instance().GetCommittedCount(), before + 1);
    UndoHistory::Instance().Undo();
    EXPECT_EQ(shown[1].device->GetCurrentConfiguration()->PortItems.at(0)->Port, 0);
}

}  // namespace
}  // namespace korvalin
