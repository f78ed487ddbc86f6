// The registry's part in loading a design: references stored as identities, the validation
// pass and new unique numbers.
#include "model/CStringList.h"
#include "model/ObjectRegistry.h"
#include "platform/UiServices.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace korvalin {

void ObjectRegistry::ReferenceSerialize(Possession*& reference, platform::Archive& archive)
{
    if (archive.IsStoring()) {
        // The identity's own form, whatever the referenced object's class stores. No object is
        // stored as an identity with neither name nor number, which finds nothing when read.
        Identity identity = reference ? reference->GetIdentity() : Identity();
        identity.Serialize(archive);
        return;
    }
    Identity identity;
    identity.Serialize(archive);
    reference = Find(identity);
}

void ObjectRegistry::AddPendingReference(const Identity& identity, Possessor* holder, Possession** target)
{
    auto* record = new PendingReference{identity, target, holder, nullptr};
    if (!pending_.AddTail(record))
        delete record;
}

void ObjectRegistry::ForgetPending(const Possessor* holder)
{
    // A reader that drops what it half read (a device of a type the library lacks, with its
    // objects) deletes holders whose references are still queued.
    CListNode* node = pending_.GetHeadNode();
    while (node) {
        CListNode* next = node->next;
        if (static_cast<CRecordNode<PendingReference>*>(node)->payload->holder == holder) {
            pending_.SetCurrentNode(node);
            pending_.RemoveCurrent(kListFree);
        }
        node = next;
    }
}

void ObjectRegistry::ResolvePending()
{
    for (CListNode* node = pending_.GetHeadNode(); node; node = node->next) {
        const PendingReference& ref = *static_cast<CRecordNode<PendingReference>*>(node)->payload;
        // Found from the identity itself, as Register and RegisterOwned with lookupOnly would
        // find it through a probe object made and deleted for each reference.
        Possession* found = Find(ref.identity);
        if (found && ref.holder)
            TakeReference(found, ref.holder);
        else if (found && ref.owner && !ClaimOwner(found, ref.owner, false))
            found = nullptr;
        if (found && ref.target)
            *ref.target = found;
    }
    pending_.RemoveAll(kListFree);
}

void ObjectRegistry::RenumberClashes(CStringList& report)
{
    while (CListNode* node = clashes_.GetHeadNode()) {
        Possession* object = static_cast<CObjectNode<Possession>*>(node)->payload;
        clashes_.SetCurrentNode(node);
        clashes_.RemoveCurrent(kListKeep);
        ++listChanges_;
        listed_.erase(object);
        std::uint32_t old = object->GetNumber();
        std::uint32_t fresh = MakeRandomNumber();
        while (numbered_.Find(fresh))
            fresh = MakeRandomNumber();
        if (object->HasName())
            object->SetNameAndNumber(fresh, object->GetName());
        else
            object->SetNumber(fresh, true);
        char line[128];
        std::snprintf(line, sizeof line, "Object number %u was used by two objects; one was renumbered %u", old, fresh);
        report.AddTail(std::string(line));
        Index(object);
    }
}

bool ObjectRegistry::ValidateObject(const Collected& entry, bool honourRemove, CStringList& report)
{
    return StillRegistered(entry) && ValidateRegistered(entry.object, honourRemove, report);
}

bool ObjectRegistry::ValidateRegistered(Possession* object, bool honourRemove, CStringList& report)
{
    bool remove = false;
    const bool errors = object->Validate(remove, report);
    if (remove && honourRemove) {
        object->unregistered_ = true;
        Unindex(object, kListFree);
    }
    return errors;
}

bool ObjectRegistry::ValidateAfterLoad(CStringList& report)
{
    platform::Ui().SetStatusText("Validating file");
    platform::Ui().PumpPendingMessages();

    ResolvePending();
    numbered_.Settle();
    // Whether a name-only object collected is still registered is read from its position.
    const NameOnlyIndex::KeptPositions kept(nameOnly_);
    bool errors = false;
    if (clashes_.GetCount() > 0) {
        RenumberClashes(report);
        errors = true;
    }
    // The numbered objects in number order, walked in the index itself: one an earlier one
    // removes is not visited once removed, and those registered meanwhile are not visited, as
    // though a list were taken first and each checked against the index in its turn (which
    // cost a trip to the table and to each object more for every value of a design).
    numbered_.ForEachInOrder([&](Possession* object) { errors |= ValidateRegistered(object, true, report); });

    Possession* deviceInfo = Find(Identity("DEVICE INFO"));
    std::optional<Collected> deviceInfoEntry;
    for (const Collected& entry : Snapshot(false, true, false)) {
        if (entry.object != deviceInfo)
            errors |= ValidateObject(entry, true, report);
        else
            deviceInfoEntry = entry;
    }
    // The network object goes last, and it is never removed.
    if (deviceInfoEntry && Find(Identity("DEVICE INFO")) == deviceInfo)
        errors |= ValidateObject(*deviceInfoEntry, false, report);
    return errors;
}

std::uint32_t ObjectRegistry::MakeRandomNumber()
{
    using namespace std::chrono;
    // Milliseconds since the machine started (the monotonic clock counts from boot on Linux).
    auto ticks = static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    if (!seeded_) {
        seed_ = static_cast<std::uint32_t>(::gettid()) + ticks;
        seeded_ = true;
    }
    // Two 15-bit draws of the classic C library generator (a linear congruence whose state is
    // its seed), kept here rather than in the C library: reseeding glibc's generator stirs its
    // whole table, a cost every value of a large design paid, where this one takes the number.
    auto draw = [this] {
        generator_ = generator_ * 214013u + 2531011u;
        return (generator_ >> 16) & 0x7FFFu;
    };
    std::uint32_t high = draw();
    std::uint32_t low = draw();
    std::uint32_t n = ((high << 16) | low) + seed_;
    const std::uint32_t cursorX = 0, cursorY = 0;  // no pointer position in the core
    n ^= (cursorX << 16) + cursorY;
    n ^= ticks;
    generator_ = n;
    return n;
}

}  // namespace korvalin
