#pragma once

#include "classlib/ValuePacket.h"
#include "model/ArchivedObjectList.h"
#include "model/Possession.h"
#include "model/Possessor.h"
#include "values/Stores.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class ValueDevice;
class ValueTableRecord;
class PRSInfo;

/// The notice by which the network object tells stores to drop stores of values that are gone.
inline constexpr std::int32_t kNoticePurgeMissingStores = 85;

/// @brief One state of a parameter-preset store: a name and the stored values (and link
/// states) that recalling it puts back.
class cLocalPreset : public platform::Object {
public:
    cLocalPreset() = default;
    explicit cLocalPreset(std::string stateName) : name(std::move(stateName)) {}
    ~cLocalPreset() override;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// The name as a counted string, the stores, then the preset id (read from version 9).
    void Serialize(platform::Archive& archive) override;

    /// Replaces the stores by stores of the given values and links; links come first.
    void StoreValues(const std::vector<Possession*>& values);
    /// Puts every stored value back without sending it to a device; links do not propagate.
    void Recall();
    /// The state a value table describes for the values of `object`.
    void FillFrom(const ValueTableRecord& table, const Possession& object, const PRSInfo* library);
    /// Deletes the stores whose value is no longer registered; true when any was deleted.
    bool RemoveMissingStores();
    /// Deletes the first store of that value.
    void RemoveMatchingStore(const Identity& value);
    /// The initial packets of the stored values, in store order.
    std::vector<std::unique_ptr<CValuePacket>> CollectValuePackets();
    std::vector<CCOMStore*> GetStores() const;

    std::int32_t presetId = -1;
    std::string name;
    /// The stores, owned, in their stored order (an object of another class a file held is
    /// kept and written back as it was). A vector: a list node apiece would cost each of a
    /// design's tens of thousands of stored values 48 bytes.
    std::vector<std::unique_ptr<platform::Object>> stores;
};

/// @brief Where a store that the user stores into takes its values from: the values bound on
/// the controls of a map page.
class PresetValueSource {
public:
    virtual ~PresetValueSource() = default;
    virtual std::vector<Possession*> CollectPresetValues() = 0;
};

/// @brief A parameter-preset bar's hold on its store (a holder of class id 1), as the store's
/// check after loading sees it: whether the bar claims to have made the store, and the mark a
/// bar shows when the check found fault with its store.
class PresetBarHold {
public:
    static constexpr std::int32_t kClassId = 1;
    virtual bool ClaimsCreation() const = 0;
    virtual void DropCreationClaim() = 0;
    virtual void ShowWarningMark() = 0;

protected:
    ~PresetBarHold() = default;
};

/// @brief A parameter-preset store (class id 5): numbered states that devices recall by the
/// store's number. A processing object makes one per value table of its class; a preset bar
/// makes an empty one.
class cLocalPresetStore : public Possession {
public:
    cLocalPresetStore();
    explicit cLocalPresetStore(const Identity& identity);
    ~cLocalPresetStore() override;

    /// A new store's identity: a random number no registered object has, named "Local:%d"
    /// after it. Numbered, the store is found through the registry's number index like the
    /// values; stores of older files, named only, are still found by their names.
    static Identity MakeUniqueIdentity(ObjectRegistry& registry);

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// The identity, the states, the current state and the store number.
    void Serialize(platform::Archive& archive) override;
    std::int32_t GetClassId() const override { return kClassIdLocalPresetStore; }
    /// Drops stores whose values are gone; a store nothing holds is removed. Of the bars
    /// holding the store the first that claims to have made it is its creator and the others
    /// lose their claim. A store of bars none of which made it, a duplicate claim or a dropped
    /// store is reported and every bar holding the store shows its warning mark.
    bool Validate(bool& remove, CStringList& report) override;
    /// The creator's release ends the store, whoever else holds it (they are told, notice 1);
    /// while the store has a creator no other release ends it.
    bool ReleaseBy(Possessor* holder) override;

    /// Appends an empty state of that name and makes it current (only with a value source).
    void AddState(const std::string& stateName);
    /// Deletes the current state (only with a value source): holders hear its index first
    /// (notice 144); the next state, else the previous one, becomes current.
    void DeleteCurrentState();
    /// Stores the value source's values into the current state.
    void StoreCurrent();

    /// One state per table, each filled with the values of `object`.
    void AddStatesFrom(const std::vector<const ValueTableRecord*>& tables, const Possession& object,
                       const PRSInfo* library);
    /// Recalls that state (a device reported it); the current state does not move.
    void RecallState(std::int32_t index);
    /// Recalls the current state, when there is one, and tells the devices.
    void RecallCurrent();
    /// The index of the first state of that exact name, or the number of states.
    std::int32_t IndexOfState(const std::string& stateName) const;
    cLocalPreset* FindState(const std::string& stateName) const;
    std::int32_t GetStateKey(const std::string& stateName) const { return MakeStateKey(IndexOfState(stateName)); }
    std::int32_t MakeStateKey(std::int32_t index) const { return storeId * 65536 + index; }
    std::vector<cLocalPreset*> GetStates() const;
    /// Takes the reference to the network object through which the store hears of values
    /// that leave the design.
    void AttachToNetwork();

    std::int16_t storeId = 0;
    /// The holder of the object that made the store, not owned.
    Possessor* creator = nullptr;
    std::int32_t current = -1;
    /// The page whose values the user's states take, not owned; null for stores of processing
    /// objects, which cannot be stored into.
    PresetValueSource* valueSource = nullptr;
    /// The states, owned.
    ArchivedObjectList states;

private:
    /// Hears the network object: kind 85 drops missing stores, kind 86 the removed value's.
    class NetworkHolder : public Possessor {
    public:
        NetworkHolder(ObjectRegistry* registry, cLocalPresetStore& store) : Possessor(registry), store_(store) {}
        bool OnNotify(Possession* possession, PossessionNotice& notice) override;
        /// Only these: a store has no part in the network's notices of devices made or
        /// selected, and a design holds thousands of stores.
        std::optional<std::span<const std::int32_t>> NoticeKindsActedOn() const override { return kKinds; }

    private:
        static constexpr std::int32_t kKinds[] = {kNoticePurgeMissingStores, kNoticeValueRemoving};
        cLocalPresetStore& store_;
    };
    NetworkHolder holder_;
};

/// The design-file block of every parameter-preset store of the registry: a count, then each
/// store as an archived object; loading registers each store read.
void SerializeParameterPresetStores(platform::Archive& archive, ObjectRegistry& registry);


}  // namespace korvalin
