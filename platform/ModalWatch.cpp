#include "platform/ModalWatch.h"

#include <algorithm>
#include <utility>

namespace korvalin::platform {

namespace {
// The loops running now, outermost first, and the innermost watch (each links to the one it
// began within). Per thread: only the user-interface thread runs modal windows, and an object
// destroyed elsewhere is no window's.
thread_local std::vector<RunningModal*> runningModals;
thread_local ModalWatch* innermostWatch = nullptr;
}  // namespace

RunningModal::RunningModal(std::function<void()> close) : close_(std::move(close))
{
    for (const ModalWatch* watch = innermostWatch; watch && !refused_; watch = watch->outer_)
        refused_ = watch->Lost();
    closed_ = refused_;
    runningModals.push_back(this);
}

RunningModal::~RunningModal()
{
    std::erase(runningModals, this);
}

ModalWatch::ModalWatch(std::initializer_list<const void*> objects) : ModalWatch(std::vector<const void*>(objects)) {}

ModalWatch::ModalWatch(std::vector<const void*> objects)
    : objects_(std::move(objects)), depth_(runningModals.size()), outer_(std::exchange(innermostWatch, this))
{
}

ModalWatch::~ModalWatch()
{
    innermostWatch = outer_;
}

bool ModalWatch::Holds(const void* object) const
{
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

void ModalWatch::Gone(const void* object)
{
    // Nothing is watched almost always: objects go by the thousand when a design closes.
    if (!innermostWatch)
        return;
    std::size_t from = runningModals.size();
    for (ModalWatch* watch = innermostWatch; watch; watch = watch->outer_)
        if (std::erase(watch->objects_, object) > 0) {
            watch->lost_ = true;
            from = std::min(from, watch->depth_);
        }
    // Innermost first; closing only asks a loop to end, so the list stays as it is meanwhile.
    for (std::size_t i = runningModals.size(); i > from; --i) {
        RunningModal& modal = *runningModals[i - 1];
        if (!std::exchange(modal.closed_, true) && modal.close_)
            modal.close_();
    }
}

}  // namespace korvalin::platform
