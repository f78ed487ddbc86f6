#pragma once

#include "model/ObjectRegistry.h"
#include "model/Possession.h"
#include "model/PossessionOwner.h"
#include "model/Possessor.h"

#include <set>
#include <string>
#include <vector>

namespace korvalin::test {

/// What the receivers heard, in order ("V self 6", "H1 6", "O 6", "V deleted").
struct EventLog {
    std::vector<std::string> events;
    void Add(const std::string& who, const std::string& what) { events.push_back(who + " " + what); }
    void Clear() { events.clear(); }
};

/// A possession that logs its notices; refuses the kinds in `refuse`; with acceptValues it
/// accepts the kinds above 3 that the base refuses.
class LoggedValue : public Possession {
public:
    static inline int live = 0;

    LoggedValue(EventLog* log, std::string label, std::uint32_t number, std::int32_t kind = 0)
        : log_(log), label_(std::move(label))
    {
        SetNumber(number, true);
        SetKind(kind);
        ++live;
    }
    LoggedValue(EventLog* log, std::string label, const Identity& identity) : Possession(identity), log_(log), label_(std::move(label))
    {
        ++live;
    }
    ~LoggedValue() override
    {
        --live;
        if (log_)
            log_->Add(label_, "deleted");
    }

    bool OnNotify(PossessionNotice& notice) override
    {
        if (log_)
            log_->Add(label_, "self " + std::to_string(notice.kind));
        if (refuse.count(notice.kind))
            return false;
        if (acceptValues && notice.kind > 3)
            return true;
        return Possession::OnNotify(notice);
    }
    void OnReleasedBy(Possessor*) override
    {
        if (log_)
            log_->Add(label_, "released");
    }

    std::set<int> refuse;
    bool acceptValues = false;

private:
    EventLog* log_;
    std::string label_;
};

/// A holder or owner that logs and accepts every notice but those in `refuse`; a logged holder
/// never queues itself for deletion.
template <class Receiver>
class LoggedReceiver : public Receiver {
public:
    LoggedReceiver(ObjectRegistry* registry, EventLog* log, std::string label)
        : Receiver(registry), log_(log), label_(std::move(label))
    {
    }
    bool OnNotify(Possession*, PossessionNotice& notice) override
    {
        log_->Add(label_, std::to_string(notice.kind));
        return !refuse.count(notice.kind);
    }

    std::set<int> refuse;

private:
    EventLog* log_;
    std::string label_;
};

using LoggedHolder = LoggedReceiver<Possessor>;
using LoggedOwner = LoggedReceiver<PossessionOwner>;

/// A plain holder on the heap, as the base class behaves: it queues itself for deletion when
/// what it holds goes away.
class PlainHolder : public Possessor {
public:
    static inline int live = 0;
    explicit PlainHolder(ObjectRegistry* registry) : Possessor(registry) { ++live; }
    ~PlainHolder() override { --live; }
};

}  // namespace korvalin::test
