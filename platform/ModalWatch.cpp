#include "platform/ModalWatch.h"

#include "platform/UiServices.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace korvalin::platform {

namespace {
// The loops running now, outermost first, and the innermost watch (each links to the one it
// began within). Per thread: only the user-interface thread runs modal windows, and an object
// destroyed elsewhere is no window's.
thread_local std::vector<RunningModal*> runningModals;
thread_local ModalWatch* innermostWatch = nullptr;

// The goings asked while loops ran, waiting for the outermost to return, and those being run
// now; a going whose owner goes first is dropped from either.
struct Going {
    const void* owner;
    std::function<void()> run;
};
thread_local std::deque<Going> waitingGoings;
// Work waiting for the loops to return without ending them (`WhenLoopsReturn`).
thread_local std::deque<Going> waitingReturns;
thread_local std::deque<Going> dueGoings;
thread_local bool goingsPosted = false;

void RunDueGoings();

// From the main loop: the event that ended the outermost loop is done by then.
void PostGoings()
{
    if (std::exchange(goingsPosted, true))
        return;
    Ui().PostToUiThread([] {
        goingsPosted = false;
        RunDueGoings();
    });
}

void RunDueGoings()
{
    // Run from a loop that began since (one pass of pending events inside a wait): the
    // outermost loop's end posts them again.
    if (!runningModals.empty() || !dueGoings.empty())
        return;
    dueGoings = std::exchange(waitingGoings, {});
    for (Going& work : std::exchange(waitingReturns, {}))
        dueGoings.push_back(std::move(work));
    while (!dueGoings.empty()) {
        Going going = std::move(dueGoings.front());
        dueGoings.pop_front();
        going.run();
    }
    // Asked again while one of them ran its own loops.
    if ((!waitingGoings.empty() || !waitingReturns.empty()) && runningModals.empty())
        PostGoings();
}
}  // namespace

RunningModal::RunningModal(std::function<void()> close) : close_(std::move(close))
{
    refused_ = !waitingGoings.empty();
    for (const ModalWatch* watch = innermostWatch; watch && !refused_; watch = watch->outer_)
        refused_ = watch->Lost();
    closed_ = refused_;
    runningModals.push_back(this);
}

RunningModal::~RunningModal()
{
    std::erase(runningModals, this);
    if (runningModals.empty() && (!waitingGoings.empty() || !waitingReturns.empty()))
        PostGoings();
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
    if (!innermostWatch && waitingGoings.empty() && dueGoings.empty() && waitingReturns.empty())
        return;
    const auto ownedByIt = [object](const Going& going) { return going.owner == object; };
    std::erase_if(waitingGoings, ownedByIt);
    std::erase_if(waitingReturns, ownedByIt);
    std::erase_if(dueGoings, ownedByIt);
    std::size_t from = runningModals.size();
    for (ModalWatch* watch = innermostWatch; watch; watch = watch->outer_)
        if (std::erase(watch->objects_, object) > 0) {
            watch->lost_ = true;
            from = std::min(from, watch->depth_);
        }
    EndLoops(from);
}

void ModalWatch::EndLoops(std::size_t from)
{
    // Innermost first; closing only asks a loop to end, so the list stays as it is meanwhile.
    for (std::size_t i = runningModals.size(); i > from; --i) {
        RunningModal& modal = *runningModals[i - 1];
        if (!std::exchange(modal.closed_, true) && modal.close_)
            modal.close_();
    }
}

std::size_t LoopsRunning()
{
    return runningModals.size();
}

bool GoingWaits()
{
    return !waitingGoings.empty();
}

void WhenLoopsEnd(const void* owner, std::function<void()> going)
{
    if (runningModals.empty()) {
        going();
        return;
    }
    waitingGoings.push_back({owner, std::move(going)});
    for (ModalWatch* watch = innermostWatch; watch; watch = watch->outer_)
        watch->lost_ = true;
    ModalWatch::EndLoops(0);
}

void WhenLoopsReturn(const void* owner, std::function<void()> task)
{
    if (runningModals.empty()) {
        task();
        return;
    }
    waitingReturns.push_back({owner, std::move(task)});
}

}  // namespace korvalin::platform
