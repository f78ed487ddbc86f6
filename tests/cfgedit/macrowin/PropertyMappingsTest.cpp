// The Property Mappings dialog: which objects and properties it lists, that a new default is
// set on the object at once, and that the fields of each property stay with that property
// however the user moves between them and closes the dialog.
#include "MacroFixture.h"

#include "cfgedit/macrowin/PropertyMappingsDialog.h"
#include "classlib/OptionDescriptorRecord.h"

namespace korvalin::test {
namespace {

using macrowin::PropertyMappingsDialog;

// Gives the tests an open macro window and two objects whose classes have options. Run hands a
// dialog the export records themselves, so a test checks results on the records and objects after
// the dialog has gone.
class PropertyMappings : public MacroWindowTest {
protected:
    void SetUp() override
    {
        MacroWindowTest::SetUp();
        Open();
        std::tie(first, second) = TwoObjectsWithOptions();
        // A fatal failure in SetUp keeps the test body from running, so the tests use both
        // pointers without a null check.
        ASSERT_TRUE(first && second) << "no class with options fits the macro device";
        // ExportsOf reads the Exports list, so it is brought up to date here, after the objects
        // have been chosen.
        data().UpdateOptionExports(*pane().Configuration());
    }
    CCFGMacroData& data() { return *pane().Configuration()->MacroData; }
    std::vector<CMCROptionExport*> ExportsOf(const CDEVProcessingObjectInstance* object)
    {
        // Borrowed pointers in the order of Exports; the records stay owned by the macro data.
        std::vector<CMCROptionExport*> list;
        for (auto& e : data().Exports)
            if (e->Object == object)
                list.push_back(e.get());
        return list;
    }
    /// Runs the dialog over `exports` with `script` playing the user.
    void Run(std::vector<CMCROptionExport*> exports, std::function<void(PropertyMappingsDialog&)> script)
    {
        // Queued before DoModal, which returns only after the dialog has closed. The reference
        // cast throws std::bad_cast if some other dialog comes up, and the captured script has to
        // be used before Run returns.
        dialogs.Queue([&script](uikit::Dialog& d) { script(dynamic_cast<PropertyMappingsDialog&>(d)); });
        PropertyMappingsDialog dialog(std::move(exports), &library);
        dialog.DoModal();
    }

    CDEVProcessingObjectInstance* first = nullptr;
    CDEVProcessingObjectInstance* second = nullptr;
};

TEST_F(PropertyMappings, ListsTheObjectsWithExportsAndTheFirstObjectsProperties)
{
    std::vector<CMCROptionExport*> exports = ExportsOf(second);
    auto gone = std::make_unique<CMCROptionExport>();
    gone->ObjectName = "//Nowhere/Nobody";
    // Put in front, so that a dialog which failed to drop the lost object would show it first. The
    // test keeps ownership through gone, which outlives the dialog.
    exports.insert(exports.begin(), gone.get());
    Run(exports, [&](PropertyMappingsDialog& d) {
        ASSERT_EQ(d.Objects(), std::vector<CDEVProcessingObjectInstance*>{second}) << "the lost object is left out";
        EXPECT_EQ(d.Items(PropertyMappingsDialog::kObjectListId), std::vector<std::string>{second->GetPath().GetText()});
        EXPECT_EQ(d.Properties(), ExportsOf(second));
        ASSERT_FALSE(d.Properties().empty());
        const CMCROptionExport& e = *d.Properties().front();
        EXPECT_EQ(d.Items(PropertyMappingsDialog::kPropertyListId).front(), library.GetString(e.OptionId));
        EXPECT_EQ(d.ItemText(PropertyMappingsDialog::kExportedNameId), e.ExportedName);
        EXPECT_EQ(d.CurSel(PropertyMappingsDialog::kDefaultValueId), e.DefaultIndex);
        EXPECT_EQ(d.Check(PropertyMappingsDialog::kExternalId), e.ExternallyAvailable ? 1 : 0);
        // Taken from first while the dialog shows second, so the count relies on both objects
        // having the same leading option.
        const OptionDescriptorRecord* option = first->GetClass()->GetOptions().front();
        EXPECT_EQ(d.Items(PropertyMappingsDialog::kDefaultValueId).size(), option->ValueNames.size());
        d.UserClicks(uikit::kIdOk);
    });
}

TEST_F(PropertyMappings, ANewDefaultIsTheObjectsSettingAtOnce)
{
    // Refers to the record inside Exports, not to the temporary vector, so it stays valid after
    // this line.
    CMCROptionExport& e = *ExportsOf(first).front();
    const OptionDescriptorRecord* option = first->GetClass()->GetOptions().front();
    ASSERT_EQ(e.OptionId, option->NameId);
    // The next value with wrap-around: with three values and 2 set, (2 + 1) % 3 gives 0. It
    // differs from the current one as long as the option has at least two values.
    const int other = (first->GetOptionValue(option->NameId) + 1) % static_cast<int>(option->ValueNames.size());
    Run(ExportsOf(first), [&](PropertyMappingsDialog& d) {
        d.UserSelects(PropertyMappingsDialog::kDefaultValueId, other);
        EXPECT_EQ(first->GetOptionValue(option->NameId), other) << "before the dialog closes";
        d.UserClicks(uikit::kIdOk);
    });
    // The export record has to follow the object's setting.
    EXPECT_EQ(e.DefaultIndex, other);
    EXPECT_EQ(second->GetOptionValue(option->NameId), option->DefaultValue) << "the other object keeps its own";
}

TEST_F(PropertyMappings, EachPropertyKeepsItsOwnFieldsHoweverTheDialogCloses)
{
    std::vector<CMCROptionExport*> exports = ExportsOf(first);
    // A property whose option the class does not describe (a library renumbered since).
    auto unknown = std::make_unique<CMCROptionExport>();
    unknown->Object = first;
    unknown->ObjectName = first->GetName();
    unknown->OptionId = 0xFFF0;
    unknown->ExportedName = "Unknown";
    unknown->ExternallyAvailable = 0;
    exports.push_back(unknown.get());
    // The unknown property was appended, so with two regular exports its list index is 2.
    const int last = static_cast<int>(exports.size()) - 1;
    CMCROptionExport& known = *exports.front();
    // The opposite of the unknown property's flag, so a check box carried over from one property
    // to the other would show.
    known.ExternallyAvailable = 1;

    for (const bool byCloseBox : {false, true}) {
        SCOPED_TRACE(byCloseBox ? "close box" : "OK");
        Run(exports, [&](PropertyMappingsDialog& d) {
            d.UserTypes(PropertyMappingsDialog::kExportedNameId, "Drive");
            // Leaving the first property has to store "Drive" in it before the fields are filled
            // from the newly selected one.
            d.UserSelects(PropertyMappingsDialog::kPropertyListId, last);
            EXPECT_TRUE(d.Items(PropertyMappingsDialog::kDefaultValueId).empty());
            EXPECT_EQ(d.ItemText(PropertyMappingsDialog::kExportedNameId), "Unknown");
            EXPECT_EQ(d.Check(PropertyMappingsDialog::kExternalId), 0);
            d.UserTypes(PropertyMappingsDialog::kExportedNameId, byCloseBox ? "Spare 2" : "Spare");
            d.UserClicks(PropertyMappingsDialog::kExternalId);
            // Both ways out must keep the edits; cancelling does not discard them here.
            if (byCloseBox)
                d.UserCancels();
            else
                d.UserClicks(uikit::kIdOk);
        });
        EXPECT_EQ(known.ExportedName, "Drive");
        EXPECT_EQ(known.ExternallyAvailable, 1u);
        EXPECT_EQ(unknown->ExportedName, byCloseBox ? "Spare 2" : "Spare");
        EXPECT_EQ(unknown->ExternallyAvailable, 1u);
        // Restores the starting state for the second pass. Otherwise its first checks would fail
        // and the click would turn the flag from 1 back to 0.
        unknown->ExternallyAvailable = 0;
        unknown->ExportedName = "Unknown";
    }
}

}  // namespace
}  // namespace korvalin::test
