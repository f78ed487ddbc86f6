#include "platform/ModalWatch.h"

#include "platform/UiServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVALIN_LOOP_RULE_CHECKED 1
#include <sanitizer/common_interface_defs.h>
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define KORVALIN_LOOP_RULE_CHECKED 1
#include <sanitizer/common_interface_defs.h>
#endif

namespace korvalin::platform {

namespace {
// The loops running now, outermost first, and the innermost watch (each links to the one it
// began within). Per thread: only the user-interface thread runs modal windows, and an object
// destroyed elsewhere is no window's.
thread_local std::vector<RunningModal*> runningModals;
thread_local ModalWatch* innermostWatch = nullptr;
// How many loops have begun on this thread: what an object's `LoopAge` compares with.
thread_local std::uint64_t loopsBegun = 0;
// The loop whose own window is acting now (`LoopsOwnWork`), or null.
thread_local const RunningModal* actingLoop = nullptr;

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

RunningModal::RunningModal(std::function<void()> close) : close_(std::move(close)), serial_(++loopsBegun)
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

LoopAge::LoopAge() : loopsBegun_(loopsBegun) {}

bool LoopAge::UnderYoungerLoop() const
{
    // Loops are nested: the innermost that counts began last. A window acting in its own loop
    // does not count against what it destroys.
    for (auto it = runningModals.rbegin(); it != runningModals.rend(); ++it)
        if (*it != actingLoop)
            return (*it)->serial_ > loopsBegun_;
    return false;
}

LoopsOwnWork::LoopsOwnWork(const RunningModal* loop) : outer_(actingLoop)
{
    if (loop && !runningModals.empty() && runningModals.back() == loop)
        actingLoop = loop;
}

LoopsOwnWork::~LoopsOwnWork()
{
    actingLoop = outer_;
}

void ModalWatch::Gone(const void* object, const LoopAge& age, const char* what)
{
#ifdef KORVALIN_LOOP_RULE_CHECKED
    // The code after that loop may hold the object: its destruction had to wait for the loops
    // (WhenLoopsEnd). Found here, the path that bypassed the rule is on the stack below.
    if (age.UnderYoungerLoop()) {
        std::fprintf(stderr,
                     "korvalin: %s %p destroyed while %zu loop(s) ran that began after it was made: "
                     "a destruction that bypasses platform::WhenLoopsEnd\n",
                     what, object, runningModals.size());
        __sanitizer_print_stack_trace();
        std::abort();
    }
#else
    (void)age;
    (void)what;
#endif
    Gone(object);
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

void AfterGoings(std::function<void()> then)
{
    if (waitingGoings.empty() && dueGoings.empty()) {
        then();
        return;
    }
    waitingGoings.push_back({nullptr, std::move(then)});
    if (runningModals.empty())
        PostGoings();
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
