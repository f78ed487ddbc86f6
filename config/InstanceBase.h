#pragma once

#include "classlib/CAES24Path.h"
#include "classlib/OptionSettings.h"
#include "config/SeldomSet.h"
#include "model/IdentityList.h"
#include "model/Possession.h"
#include "model/StoredList.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <vector>

namespace korvalin {

class PRSDescriptor;

/// Reads one archived object that the caller will own, of class T, by the stored list's rules
/// (`StoredListReader::Take`): a null or a repeated object (one read before, which has its
/// owner already) makes the file corrupt: one object, one owner.
template <class T>
std::unique_ptr<T> ReadOwnedObject(platform::Archive& ar)
{
    return StoredListReader::Take<T>(ar, "object");
}

/// A 32-bit count read from a file, refused when the file cannot hold that many records of at
/// least `minBytes` each: a count never makes the reader allocate beyond what the file holds.
std::uint32_t ReadRecordCount(platform::Archive& ar, std::uint32_t minBytes);

/// A list of owned objects in its stored form: a 32-bit count, then each as an archived
/// object. Loading replaces the list, by the stored list's rules (`StoredListReader`).
template <class List>
void SerializeOwnedList(platform::Archive& ar, List& list)
{
    using T = typename List::value_type::element_type;
    if (ar.IsStoring()) {
        ar << static_cast<std::uint32_t>(list.size());
        for (auto& item : list)
            ar.WriteObject(item.get());
        return;
    }
    StoredListReader reader(ar, "object");
    list.clear();
    // Room for what a small file can hold; a larger count grows as its objects are read.
    list.reserve(std::min<std::uint32_t>(reader.Count(), 4096));
    reader.TakeEach<T>([&list](std::unique_ptr<T>& object) { list.push_back(std::move(object)); });
}

/// @brief A window data set as an association sees it: its window-type name, number and title
/// suffix. The design's pages are such data sets.
class AssociatedDataSet {
public:
    virtual ~AssociatedDataSet() = default;
    virtual std::int32_t GetNumber() const = 0;
    virtual std::string GetTypeName() const = 0;
    virtual std::string GetTitleSuffix() const = 0;
};

/// @brief The design's data sets, which associations resolve against.
class DataSetDirectory {
public:
    virtual ~DataSetDirectory() = default;
    /// Whether `dataSet` is still one of the design's (it is only compared, never read).
    virtual bool HoldsDataSet(const AssociatedDataSet* dataSet) const = 0;
    /// The first data set of that type name and number, or null.
    virtual AssociatedDataSet* FindDataSet(const std::string& typeName, std::int32_t number) const = 0;
    /// The first data set, not open, whose title with its suffix is `title` followed by
    /// `suffix`, or null.
    virtual AssociatedDataSet* FindDataSetByTitle(const std::string& title, const std::string& suffix) const = 0;
};

/// @brief A document whose data sets the associations it stores are resolved against first.
class DataSetDocument {
public:
    virtual ~DataSetDocument() = default;
    virtual const DataSetDirectory& DataSets() const = 0;
};

/// @brief The tie of an instance to one map-window data set of the design, by the data set's
/// window-type name and number, so that it survives saving and loading.
class CCOMAssociate : public platform::Object {
public:
    static constexpr std::int32_t kUnbound = -2;

    CCOMAssociate() = default;
    CCOMAssociate(std::string typeName, std::int32_t number) : TypeName(std::move(typeName)), Number(number) {}
    /// Bound to `dataSet` by its type name and number.
    explicit CCOMAssociate(AssociatedDataSet& dataSet);
    /// A copy is bound as the original is; a title still waiting is not copied.
    CCOMAssociate(const CCOMAssociate& other);
    CCOMAssociate& operator=(const CCOMAssociate&) = delete;
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// Bound: byte 1, the type name as a counted string and the number; unbound: byte 0.
    /// Storing first resolves against the archive's document (when it has data sets), so a
    /// title still waiting is stored bound and a data set that went is stored unbound.
    void Serialize(platform::Archive& ar) override;
    bool IsBound() const { return Number != kUnbound; }
    /// Binds a waiting title, then checks the data set against the design: one that went or
    /// whose type name or number changed is searched again by the stored name and number;
    /// with none found the association is unbound.
    void Resolve(const DataSetDirectory& dataSets);

    std::string TypeName;
    std::int32_t Number = kUnbound;
    std::string PendingTitle;
    std::string TitleSuffix;
    /// The bound data set, not owned; null when unbound or not yet resolved.
    AssociatedDataSet* DataSet = nullptr;

private:
    void Unbind();
};

/// @brief The owned associations of an instance, stored as a count and archived objects.
class CCOMAssociations {
public:
    void Serialize(platform::Archive& ar);
    /// Resolves every association against the design, then drops those left without a data set.
    void Resolve(const DataSetDirectory& dataSets);
    /// The data set of the association at `index`; null beyond the list or when unbound.
    AssociatedDataSet* GetDataSet(std::size_t index) const;
    /// Appends an association bound to `dataSet`.
    void Add(AssociatedDataSet& dataSet);
    void AddByName(std::string title, std::string suffix);
    void RemoveAll() { Items.clear(); }

    SeldomVector<std::unique_ptr<CCOMAssociate>> Items;
};

/// @brief What devices and processing objects share: the registered identity, the network
/// path, the identities of the instance's managed values, its class, the option settings and
/// the first network handle.
class CDEVInstanceBase : public Possession, public OptionSettings {
public:
    CDEVInstanceBase() = default;

    /// The path (three strings), then the value identities (count and archived objects).
    void SerializePathAndValues(platform::Archive& ar);
    /// Compares identities, so a value read again from a file is still owned.
    bool OwnsValue(const Identity& value) const;
    /// Option settings as a 32-bit count and archived objects.
    void SerializeOptionSettings(platform::Archive& ar);
    /// The number of settings whose flag is set.
    void CountSettableOptions();
    /// Takes the value of every old setting of the same option name into fresh settings.
    void ReplaceOptionSettings(std::vector<std::unique_ptr<CDEVOptionSetting>> fresh);
    virtual bool IsDevice() const = 0;
    /// The controls of the map windows tied to the instance are made again from its dialog-box
    /// descriptor under its current options (by the refresher the map windows install).
    void RefreshMapWindows();

    // The handle goes first, into the room the option settings leave at their end.
    std::int32_t Handle = -1;
    CCOMAssociations Associations;
    IdentityList ValueIds;
    CAES24Path Path;
    PRSDescriptor* Descriptor = nullptr;
    std::uint32_t ClassId = 0;
    std::uint32_t ClassHeaderValue = 1;
    std::int32_t SettableOptionCount = 0;
};

/// Makes the controls of the map windows tied to an instance again. Installed where the map
/// windows are built; none: a program without map windows has no controls to make.
using MapWindowRefresher = std::function<void(CDEVInstanceBase&)>;
void SetMapWindowRefresher(MapWindowRefresher refresher);

}  // namespace korvalin
