// A diagram hosted in a real Qt scroll view (offscreen): it paints, and a click and a drag of
// the Qt widget reach the model at the right document points.
#include "diagram/CDiagramModel.h"
#include "diagram/ui/QtTrackSource.h"
#include "model/UndoHistory.h"
#include "uikit/ScrollView.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/QtWindowHost.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korvalin;
using namespace korvalin::diagram;

namespace {
int argc = 1;
char arg0[] = "diagram_ui_tests";
char* argv[] = {arg0, nullptr};

/// The smallest view a diagram needs: it draws the model and hands it the mouse with the
/// scroll position.
class DiagramView : public uikit::ScrollView {
public:
    explicit DiagramView(CDiagramModel& model) : model_(model) {}
    void OnLButtonDown(unsigned flags, gfx::Point p) override { model_.OnLButtonDown(flags, p, ScrollPosition()); }
    void OnMouseMove(unsigned flags, gfx::Point p) override { model_.OnMouseMove(flags, p, ScrollPosition()); }
    void OnLButtonUp(unsigned flags, gfx::Point p) override { model_.OnLButtonUp(flags, p, ScrollPosition()); }
    int paints = 0;

protected:
    void OnDraw(gfx::DeviceContext& dc) override
    {
        ++paints;
        model_.DrawGridInClip(dc, dc, true);
        model_.Draw(dc);
    }

private:
    CDiagramModel& model_;
};

struct ExtentModel : CDiagramModel {
    DiagramView* view = nullptr;
    void SetScrollExtent(const Rect& r) override
    {
        if (view)
            view->SetScrollSizes({r.Width(), r.Height()});
    }
};

TEST(DiagramQt, ModelInAScrollViewPaintsAndTakesTheMouse)
{
    QApplication app{argc, argv};
    UndoHistory::Instance().Clear();
    ExtentModel model;
    DiagramView view(model);
    model.view = &view;
    uikit::ui::QtScrollViewHost host(view);
    host.resize(300, 200);
    model.BindView(&view);
    auto* item = new CDiagramRectItem({20, 20, 60, 60});
    item->AddPort(new CDiagramPort(40, 20));
    model.AddItemAt0(item);
    model.AddItemAt0(new CDiagramRectItem({900, 700, 940, 740}));  // makes the view scroll
    UndoHistory::Instance().Commit();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWidget* viewport = &host.Viewport();
    QImage before = viewport->grab().toImage();
    EXPECT_GT(view.paints, 0);

    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(item->selected);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(viewport, QPoint(55, 42));
    QTest::mouseMove(viewport, QPoint(80, 50));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(80, 50));
    EXPECT_EQ(item->ItemRect(), (Rect{70, 40, 110, 80}));
    EXPECT_EQ(model.mouseMode, kModeIdle);
    QImage after = viewport->grab().toImage();
    EXPECT_NE(before, after);
    UndoHistory::Instance().Undo();
    EXPECT_EQ(item->ItemRect(), (Rect{20, 20, 60, 60}));

    // A press on the bottom-right handle of the selected item resizes it along the pointer.
    diagram::ui::QtTrackSource track(viewport);
    SetTrackSource(&track);
    QTimer::singleShot(0, [viewport] {
        QMouseEvent move(QEvent::MouseMove, QPointF(84, 79), QPointF(84, 79), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(84, 79), QPointF(84, 79), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &up);
    });
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(63, 63));
    SetTrackSource(nullptr);
    EXPECT_EQ(item->ItemRect(), (Rect{20, 20, 80, 80}));
    UndoHistory::Instance().Clear();
}

}  // namespace
