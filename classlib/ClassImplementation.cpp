/*
 * Reads and writes one implementation of a class and works out from it which elements feed a port
 * and where each primitive's coefficients lie. Read sorts the records into PrimitiveUses and
 * Connections, each with the condition in force at that point, and keeps the reader's library
 * pointer, which UseSize later needs to look up primitives. The connection queries expand index
 * ranges without testing conditions, while the coefficient queries count only uses that apply. The
 * order of PrimitiveUses matters, because coefficient offsets are sums over the uses that come
 * before.
 */
#include "classlib/ClassImplementation.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/ClassLibWriter.h"
#include "classlib/OptionSettings.h"
#include "classlib/PRSDescriptor.h"
#include "classlib/PRSInfo.h"

#include <algorithm>

namespace korvalin {

namespace {
constexpr const char* kImplementationModule = "PRSClassImplementationDescriptor";
enum ImplementationRecordKind : std::uint16_t { kConnection = 17, kUse = 24, kRangedConnection = 49 };

bool Applies(const OptionSettings* instance, const PRSRecord& record)
{
    // With no instance there are no settings to test a condition against, so only unconditional
    // records apply.
    return instance ? instance->IsApplicable(record) : record.Condition.IsUnconditional();
}
}  // namespace

void ClassImplementation::Read(ClassLibReader& in)
{
    // The pointer is borrowed, so the library must outlive this object. If it is null, UseSize
    // gives 0 for every use.
    library_ = in.Library();
    Id = in.ReadStringId();
    std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        SubRecord record(in);
        switch (record.Kind()) {
        case kConnection:
        case kRangedConnection: {
            std::unique_ptr<ImplementationConnectionRecord> c =
                record.Kind() == kConnection ? std::make_unique<ImplementationConnectionRecord>(in.CurrentCondition())
                                             : std::make_unique<RangedConnectionRecord>(in.CurrentCondition());
            c->Read(in);
            Connections.push_back(std::move(c));
            break;
        }
        case kUse: {
            auto use = std::make_unique<PrimitiveUseRecord>(in.CurrentCondition());
            use->Read(in);
            PrimitiveUses.push_back(std::move(use));
            break;
        }
        default:
            // Condition markers are records of their own and are included in the count. Anything
            // that is neither a known kind nor a marker raises an error.
            if (!ReadConditionMarker(record.Kind(), in))
                KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kImplementationModule);
        }
    }
    // An implementation never leaves a condition open behind it.
    in.CurrentCondition() = OptionCondition{};
}

void ClassImplementation::Write(ClassLibWriter& out) const
{
    out.WriteU16(Id);
    // Every record states its condition: start, record, end.
    out.WriteI16(static_cast<std::int16_t>(3 * (PrimitiveUses.size() + Connections.size())));
    // Uses are written in list order, which keeps the coefficient offsets the same after reading
    // back. Two uses and three connections make a count of 15 records.
    for (const auto& use : PrimitiveUses) {
        use->WriteConditionStart(out);
        out.BeginRecord(kUse);
        use->Write(out);
        out.EndRecord();
        PRSRecord::WriteConditionEnd(out);
    }
    for (const auto& c : Connections) {
        c->WriteConditionStart(out);
        out.BeginRecord(dynamic_cast<const RangedConnectionRecord*>(c.get()) ? kRangedConnection : kConnection);
        c->Write(out);
        out.EndRecord();
        PRSRecord::WriteConditionEnd(out);
    }
}

bool ClassImplementation::FitsConfiguration(const std::vector<std::uint16_t>& primitives) const
{
    // Conditions are ignored, so even a use that applies only under some option must be in the
    // list. Uses 0, 5 and 9 against a list holding only 5 fail because of 9.
    for (const auto& use : PrimitiveUses)
        if (use->PrimitiveId != 0 && std::find(primitives.begin(), primitives.end(), use->PrimitiveId) == primitives.end())
            return false;
    return true;
}

std::vector<PrimitiveUseRecord*> ClassImplementation::GetPrimitiveEntries() const
{
    std::vector<PrimitiveUseRecord*> uses;
    for (const auto& use : PrimitiveUses)
        uses.push_back(use.get());
    return uses;
}

std::vector<std::unique_ptr<ImplementationConnectionRecord>>
ClassImplementation::GetExpandedConnections(const ClassDescriptor* cls) const
{
    std::vector<std::unique_ptr<ImplementationConnectionRecord>> out;
    for (const auto& c : Connections) {
        std::int32_t first = 0, last = 0;
        c->GetIndexRange(first, last, cls);
        LimitIndexRange(first, last);
        // Each index gives a separate copy owned by the caller, so a range of 0 to 2 adds three.
        // The limit covers all connections together.
        for (std::int64_t i = first; i <= last && out.size() < kMaxExpandedRecords; ++i)
            out.push_back(c->CopyShifted(static_cast<std::int32_t>(i)));
    }
    return out;
}

std::vector<std::unique_ptr<PortFeedRecord>> ClassImplementation::GetConnectionsTo(std::uint16_t classPort,
                                                                                   const ClassDescriptor* cls) const
{
    std::vector<std::unique_ptr<PortFeedRecord>> out;
    for (const auto& c : Connections) {
        std::int32_t first = 0, last = 0;
        c->GetIndexRange(first, last, cls);
        LimitIndexRange(first, last);
        for (std::int64_t i = first; i <= last && out.size() < kMaxExpandedRecords; ++i) {
            auto copy = c->CopyShifted(static_cast<std::int32_t>(i));
            // The comparison comes after the shift, since a ranged connection may reach classPort
            // at just one of its indices. Connections that lead to an element do not feed a class
            // port and are passed over.
            if (copy->ToElement || copy->ClassPort != classPort)
                continue;
            // The feed keeps the condition of its connection, so the caller can still decide
            // whether it applies.
            auto feed = std::make_unique<PortFeedRecord>(c->Condition);
            feed->ElementIndex = copy->SourceIndex;
            feed->ElementPort = copy->SourcePort;
            feed->Compensate = copy->Compensate;
            out.push_back(std::move(feed));
        }
    }
    return out;
}

std::int32_t ClassImplementation::UseSize(const PrimitiveUseRecord& use, const OptionSettings* instance,
                                          const ClassDescriptor* cls) const
{
    const PrimitiveRecord* primitive = library_ ? library_->FindPrimitive(use.PrimitiveId) : nullptr;
    // A primitive that cannot be found takes no coefficient space instead of raising an error.
    return primitive ? primitive->SumValueBlocks(instance, cls, 0, use.UseIndex) : 0;
}

std::int32_t ClassImplementation::GetCoefficientCount(const OptionSettings* instance, const ClassDescriptor* cls) const
{
    // Each size is held to kMostCoefficientWords: their sum in 64 bits cannot overflow.
    std::int64_t sum = 0;
    for (const auto& use : PrimitiveUses)
        if (Applies(instance, *use))
            sum += UseSize(*use, instance, cls);
    return HoldCoefficientWords(sum);
}

void ClassImplementation::GetCoefficientBase(const OptionSettings* instance, std::uint16_t useIndex,
                                             std::int32_t& base, std::int32_t& length, const ClassDescriptor* cls) const
{
    std::int64_t sum = 0;
    length = 0;
    for (const auto& use : PrimitiveUses) {
        // Uses that do not apply take no space and cannot match, so uses sharing an index under
        // different conditions are told apart here.
        if (!Applies(instance, *use))
            continue;
        const std::int32_t size = UseSize(*use, instance, cls);
        if (use->UseIndex == useIndex) {
            length = size;
            // Stopping here leaves sum as the total of the uses before this one. With sizes 10, 20
            // and 5, the third use gets base 30 and length 5. If no use matches, base becomes the
            // whole total and length stays 0.
            break;
        }
        sum += size;
    }
    // Held as the count is, so that base and length lie within the coefficients.
    base = HoldCoefficientWords(sum);
    // The length is cut to the room left after base, so base plus length does not exceed
    // kMostCoefficientWords.
    length = std::min(length, kMostCoefficientWords - base);
}

}  // namespace korvalin
