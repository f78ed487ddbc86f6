#include "tests/cfgedit/LayoutFixture.h"

#include "classlib/ClassDescriptor.h"
#include "classlib/OptionDescriptorRecord.h"

namespace korvalin::test {
namespace {

class MacroData : public LayoutTest {
protected:
    /// Two objects of the first class with options that the device takes.
    void TwoObjectsWithOptions()
    {
        for (ClassDescriptor* cls : library.GetClasses(false)) {
            if (cls->GetOptions().empty())
                continue;
            first = network->AddProcessingObject(cls->Id, config(), device);
            if (!first)
                continue;
            second = network->AddProcessingObject(cls->Id, config(), device);
            option = cls->GetOptions().front();
            return;
        }
    }
    std::vector<CMCROptionExport*> ExportsOf(const CDEVProcessingObjectInstance* object)
    {
        std::vector<CMCROptionExport*> list;
        for (auto& e : data.Exports)
            if (e->Object == object)
                list.push_back(e.get());
        return list;
    }

    CCFGMacroData data;
    CDEVProcessingObjectInstance* first = nullptr;
    CDEVProcessingObjectInstance* second = nullptr;
    const OptionDescriptorRecord* option = nullptr;
};

TEST_F(MacroData, EachObjectsOptionsAreExportedUnderItsOwnNameWithItsSettingAsDefault)
{
    TwoObjectsWithOptions();
    ASSERT_TRUE(first && second) << "no class with options fits the device";
    data.UpdateOptionExports(*config());
    const std::size_t options = first->GetClass()->GetOptions().size();
    ASSERT_EQ(ExportsOf(first).size(), options);
    ASSERT_EQ(ExportsOf(second).size(), options);
    const std::string name = library.GetString(option->NameId);
    EXPECT_EQ(ExportsOf(first)[0]->ExportedName, first->GetPath().GetObjectName() + ":" + name);
    EXPECT_EQ(ExportsOf(second)[0]->ExportedName, second->GetPath().GetObjectName() + ":" + name);
    EXPECT_NE(ExportsOf(first)[0]->ExportedName, ExportsOf(second)[0]->ExportedName);
    EXPECT_EQ(ExportsOf(first)[0]->ObjectName, first->GetName());
    EXPECT_EQ(ExportsOf(first)[0]->InnerObjectIndex, 0);

    // A changed setting becomes the default; nothing is added twice.
    const std::uint16_t other = static_cast<std::uint16_t>((first->GetOptionValue(option->NameId) + 1) %
                                                           std::max<std::size_t>(option->ValueNames.size(), 1));
    first->SetOptionValue(option->NameId, other);
    data.UpdateOptionExports(*config());
    EXPECT_EQ(ExportsOf(first).size(), options);
    EXPECT_EQ(ExportsOf(first)[0]->DefaultIndex, first->GetOptionValue(option->NameId));

    // An object leaving the configuration takes its exports along.
    config()->MacroData = std::make_unique<CCFGMacroData>();
    config()->MacroData->UpdateOptionExports(*config());
    config()->RemoveProcessingObject(second);
    for (auto& e : config()->MacroData->Exports)
        EXPECT_NE(e->Object, second);
}

TEST_F(MacroData, OptionsTravelAsTextsAndExportsOfVanishedObjectsAreDropped)
{
    TwoObjectsWithOptions();
    ASSERT_TRUE(first && second);
    config()->MacroData = std::make_unique<CCFGMacroData>();
    CCFGMacroData& macro = *config()->MacroData;
    macro.UpdateOptionExports(*config());
    const std::size_t each = macro.Exports.size() / 2;
    // An export of an object that no longer exists, and one whose option the library lacks.
    auto gone = std::make_unique<CMCROptionExport>();
    gone->ObjectName = "//Net/U1/Nobody";
    macro.Exports.push_back(std::move(gone));
    macro.Exports.front()->OptionId = 0;
    macro.Exports.front()->OptionText = "No such option";
    const std::uint16_t optionId = option->NameId;

    CDEVInfo* back = Load(Store(*network));
    CDEVConfigurationInstance* read = back->GetDevices().front()->Configurations[0].get();
    ASSERT_NE(read->MacroData, nullptr);
    // The option whose text the library lacks keeps its export under id 0, and the refresh
    // after the load gives the object's option an export of its own again.
    ASSERT_EQ(read->MacroData->Exports.size(), 2 * each + 1);
    EXPECT_EQ(read->MacroData->Exports.front()->OptionId, 0);
    EXPECT_EQ(read->MacroData->Exports[1 % read->MacroData->Exports.size()]->OptionText.empty(), false);
    bool found = false;
    for (auto& e : read->MacroData->Exports)
        found = found || e->OptionId == optionId;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace korvalin::test
