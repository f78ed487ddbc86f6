#pragma once

#include "uikit/ui/QtMdiArea.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

namespace korvalin::uikit::ui {

/// @brief The one window of a kind that each open document may have (its network window, its
/// presets window): opened as a sub-window of an MDI area or as a window of its own, brought
/// to the front, found and closed by its document.
template <class Frame>
class WindowPerDocument {
public:
    /// The document's window, made by `make` (with no parent) when it has none yet, then shown
    /// in `parent` when that is a QMdiArea (inside its client area), else as a window of its own.
    Frame* Open(QWidget* parent, const void* document, const std::function<Frame*()>& make)
    {
        QPointer<Frame>& existing = frames_[document];
        if (existing) {
            Activate(document);
            return existing;
        }
        Frame* frame = make();
        frame->setAttribute(Qt::WA_DeleteOnClose);
        // Inside the client area, at the size its controls ask for.
        ShowChildWindow(AddChildWindow(parent, frame), frame->sizeHint());
        existing = frame;
        return frame;
    }
    /// Brings the document's window to the front; false when it has none.
    bool Activate(const void* document)
    {
        Frame* frame = Find(document);
        if (!frame)
            return false;
        BringToFront(frame);
        if (!qobject_cast<QMdiSubWindow*>(frame->parentWidget()))
            frame->activateWindow();
        return true;
    }
    Frame* Find(const void* document) const
    {
        auto it = frames_.find(document);
        return it == frames_.end() ? nullptr : it->second.data();
    }
    void Close(const void* document)
    {
        auto it = frames_.find(document);
        if (it == frames_.end())
            return;
        if (Frame* frame = it->second)
            delete Outer(frame);
        frames_.erase(it);
    }

private:
    /// The MDI sub-window round the frame, or the frame itself.
    static QWidget* Outer(QWidget* window)
    {
        return qobject_cast<QMdiSubWindow*>(window->parentWidget()) ? window->parentWidget() : window;
    }

    std::map<const void*, QPointer<Frame>> frames_;
};

}  // namespace korvalin::uikit::ui
