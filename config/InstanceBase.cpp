/*
 * Keeps an instance's links to data sets, its option settings and the hook that refreshes its map
 * windows. A link is known by type name and number, or by a title still waiting for its data set;
 * the pointer beside them is a cache that Resolve renews from the directory. Call Resolve after
 * loading, since the archive carries type and number but no pointer.
 */
#include "config/InstanceBase.h"

#include "model/ArchiveText.h"

namespace korvalin {

namespace {

MapWindowRefresher& Refresher()
{
    // Constructed at the first call, so a caller running during static initialisation still finds
    // it ready.
    static MapWindowRefresher refresher;
    return refresher;
}

}  // namespace

void SetMapWindowRefresher(MapWindowRefresher refresher)
{
    Refresher() = std::move(refresher);
}

void CDEVInstanceBase::RefreshMapWindows()
{
    if (Refresher())
        Refresher()(*this);
}

std::uint32_t ReadRecordCount(platform::Archive& ar, std::uint32_t minBytes)
{
    std::uint32_t count = 0;
    ar >> count;
    // Widened to 64 bits before multiplying: 0x40000000 records of 4 bytes would wrap to 0 in 32
    // bits and ask for nothing.
    ar.RequireAvailable(std::uint64_t{count} * minBytes);
    return count;
}

const platform::RuntimeClass& CCOMAssociate::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CCOMAssociate>("CCOMAssociate", 1);
    return c;
}

CCOMAssociate::CCOMAssociate(AssociatedDataSet& dataSet)
    : TypeName(dataSet.GetTypeName()), Number(dataSet.GetNumber()), TitleSuffix(dataSet.GetTitleSuffix()), DataSet(&dataSet)
{
}

CCOMAssociate::CCOMAssociate(const CCOMAssociate& other)
    : platform::Object(), TypeName(other.TypeName), Number(other.Number), TitleSuffix(other.TitleSuffix),
      DataSet(other.DataSet)
{
}

// Leaves PendingTitle alone, so a link waiting for its title can be unbound and still be found by
// a later Resolve.
void CCOMAssociate::Unbind()
{
    Number = kUnbound;
    TypeName.clear();
    DataSet = nullptr;
}

// A waiting title is tried first, then the cached pointer, then a lookup by type and number. A
// failed lookup unbinds the link, and later calls then stop at kUnbound.
void CCOMAssociate::Resolve(const DataSetDirectory& dataSets)
{
    if (!PendingTitle.empty()) {
        // A title no page has yet keeps waiting: the page it names may be built later (a
        // control panel's other pages), and a press before then must not lose the link.
        AssociatedDataSet* named = dataSets.FindDataSetByTitle(PendingTitle, TitleSuffix);
        if (!named) {
            Unbind();
            return;
        }
        PendingTitle.clear();
        TypeName = named->GetTypeName();
        Number = named->GetNumber();
        DataSet = named;
    }
    if (Number == kUnbound) {
        DataSet = nullptr;
        return;
    }
    // A data set that went is only compared, never read.
    if (DataSet && dataSets.HoldsDataSet(DataSet) && DataSet->GetNumber() == Number && DataSet->GetTypeName() == TypeName)
        return;
    DataSet = dataSets.FindDataSet(TypeName, Number);
    if (!DataSet)
        Unbind();
}

void CCOMAssociate::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        // Resolving first keeps a link whose data set has gone from being written with its old
        // type and number.
        if (const auto* document = dynamic_cast<const DataSetDocument*>(ar.GetDocument()))
            Resolve(document->DataSets());
        std::uint8_t bound = IsBound() ? 1 : 0;
        ar << bound;
        if (bound) {
            SerializeCountedString(ar, TypeName);
            ar << Number;
        }
        return;
    }
    std::uint8_t bound = 0;
    ar >> bound;
    PendingTitle.clear();
    if (!bound) {
        TypeName.clear();
        Number = kUnbound;
        return;
    }
    SerializeCountedString(ar, TypeName);
    ar >> Number;
}

void CCOMAssociations::Serialize(platform::Archive& ar)
{
    SerializeOwnedList(ar, Items);
}

void CCOMAssociations::Resolve(const DataSetDirectory& dataSets)
{
    for (const auto& item : Items)
        item->Resolve(dataSets);
    // Waiting links stay, with a null DataSet. Erasing shifts positions, so an index taken before
    // this call may name another link.
    Items.EraseIf([](const auto& item) { return item->DataSet == nullptr && item->PendingTitle.empty(); });
}

AssociatedDataSet* CCOMAssociations::GetDataSet(std::size_t index) const
{
    return index < Items.size() ? Items[index]->DataSet : nullptr;
}

void CCOMAssociations::Add(AssociatedDataSet& dataSet)
{
    Items.push_back(std::make_unique<CCOMAssociate>(dataSet));
}

void CCOMAssociations::AddByName(std::string title, std::string suffix)
{
    auto item = std::make_unique<CCOMAssociate>();
    item->PendingTitle = std::move(title);
    item->TitleSuffix = std::move(suffix);
    Items.push_back(std::move(item));
}

void CDEVInstanceBase::SerializePathAndValues(platform::Archive& ar)
{
    Path.Serialize(ar);
    ValueIds.Serialize(ar);
}

bool CDEVInstanceBase::OwnsValue(const Identity& value) const
{
    return ValueIds.Contains(value);
}

void CDEVInstanceBase::SerializeOptionSettings(platform::Archive& ar)
{
    SerializeOwnedList(ar, Settings);
    if (ar.IsLoading())
        CountSettableOptions();
}

void CDEVInstanceBase::CountSettableOptions()
{
    SettableOptionCount = 0;
    for (const auto& setting : Settings)
        if (setting->Flag)
            ++SettableOptionCount;
}

void CDEVInstanceBase::ReplaceOptionSettings(std::vector<std::unique_ptr<CDEVOptionSetting>> fresh)
{
    for (auto& setting : fresh) {
        // Looked up while Settings still holds the old list, hence before the move below. With an
        // old value of 3, a fresh setting of the same name takes 3; one that yields kNotSet keeps
        // its own value.
        std::uint16_t old = GetOptionValueByName(setting->Name);
        if (old != CDEVOptionSetting::kNotSet)
            setting->Value = old;
    }
    Settings = std::move(fresh);
    CountSettableOptions();
}

}  // namespace korvalin
