// The new-device dialog over the shipped library: the preset type with its options and the next
// free default name, settings stored in the type's option descriptors, and the refusal of a
// name the design already uses.
#include "NetworkFixture.h"

#include "classlib/BoxDescriptorRecord.h"
#include "netwin/NewDeviceDialog.h"
#include "uikit/DialogHost.h"

namespace korvalin::test {
namespace {

class NewDeviceDialogTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        uikit::SetDialogHost(&dialogs);
        for (const BoxDescriptorRecord* type : library.GetBoxes())
            if (type->Id != 0)
                types.push_back(type);
    }
    void TearDown() override
    {
        uikit::SetDialogHost(nullptr);
        NetworkTest::TearDown();
    }
    int IndexOf(std::uint32_t id) const
    {
        for (std::size_t i = 0; i < types.size(); ++i)
            if (types[i]->Id == id)
                return static_cast<int>(i);
        return -1;
    }
    /// A type with at least two options, each with two settings or more (given to the
    /// processor type when the library has none).
    int TypeWithTwoOptions()
    {
        if (Find() < 0) {
            auto* type = const_cast<BoxDescriptorRecord*>(types[static_cast<std::size_t>(IndexOf(kProcessor))]);
            while (type->Options.size() < 2) {
                auto option = std::make_unique<OptionDescriptorRecord>();
                option->ValueNames = {1, 2, 3};
                type->Options.push_back(std::move(option));
            }
            for (auto& option : type->Options)
                if (option->ValueNames.size() < 2)
                    option->ValueNames = {1, 2};
        }
        return Find();
    }
    int Find() const
    {
        for (std::size_t i = 0; i < types.size(); ++i) {
            const auto& options = types[i]->Options;
            if (options.size() >= 2 && options[0]->ValueNames.size() >= 2 && options[1]->ValueNames.size() >= 2)
                return static_cast<int>(i);
        }
        return -1;
    }

    uikit::ScriptedDialogHost dialogs;
    std::vector<const BoxDescriptorRecord*> types;
};

TEST_F(NewDeviceDialogTest, APresetTypeShowsItsOptionsAndTheNextFreeName)
{
    // "D1" is taken already: the proposal moves past it.
    network->CreateDevice(kProcessor, CAES24Path("", DeviceNameCounter().Peek(), ""));
    CNewDeviceDialog dialog(types, library.Strings, *network, DeviceNameCounter());
    dialog.selectedType = IndexOf(kProcessor);
    ASSERT_GE(dialog.selectedType, 0);
    dialogs.Queue([&](uikit::Dialog& d) {
        const BoxDescriptorRecord& type = *types[static_cast<std::size_t>(dialog.selectedType)];
        EXPECT_EQ(d.CurSel(CNewDeviceDialog::kTypeList), dialog.selectedType);
        EXPECT_EQ(d.Items(CNewDeviceDialog::kTypeList).size(), types.size());
        EXPECT_EQ(d.Items(CNewDeviceDialog::kOptionList).size(), type.Options.size());
        if (!type.Options.empty()) {
            EXPECT_EQ(d.CurSel(CNewDeviceDialog::kOptionList), 0);
            EXPECT_EQ(d.CurSel(CNewDeviceDialog::kSettingList), type.Options[0]->InitialValue);
        }
        EXPECT_TRUE(network->IsDevicePathUnique(CAES24Path("", d.ItemText(CNewDeviceDialog::kNameEdit), "")));
        EXPECT_NE(d.ItemText(CNewDeviceDialog::kNameEdit), "");
        // Another type replaces a typed name with the proposal.
        d.UserTypes(CNewDeviceDialog::kNameEdit, "Stage");
        d.UserSelects(CNewDeviceDialog::kTypeList, IndexOf(kPanel));
        EXPECT_NE(d.ItemText(CNewDeviceDialog::kNameEdit), "Stage");
        d.UserClicks(uikit::kIdOk);
    });
    ASSERT_EQ(dialog.DoModal(), uikit::kIdOk);
    EXPECT_EQ(dialog.SelectedType()->Id, kPanel);
}

TEST_F(NewDeviceDialogTest, SettingsOfTwoOptionsAreStoredInTheType)
{
    const int index = TypeWithTwoOptions();
    ASSERT_GE(index, 0) << "the shipped library has a type with two options";
    const BoxDescriptorRecord& type = *types[static_cast<std::size_t>(index)];
    // Ended with OK, and with a double click on the type, which takes it at once; the second
    // setting is still only selected in its list when the dialog ends.
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double click" : "OK");
        const std::uint16_t first = type.Options[0]->InitialValue == 0 ? 1 : 0;
        const std::uint16_t second = type.Options[1]->InitialValue == 0 ? 1 : 0;
        CNewDeviceDialog dialog(types, library.Strings, *network, DeviceNameCounter());
        dialog.selectedType = index;
        dialogs.Queue([&](uikit::Dialog& d) {
            d.UserSelects(CNewDeviceDialog::kSettingList, first);
            d.UserSelects(CNewDeviceDialog::kOptionList, 1);
            EXPECT_EQ(d.Items(CNewDeviceDialog::kSettingList).size(), type.Options[1]->ValueNames.size());
            d.UserSelects(CNewDeviceDialog::kSettingList, second);
            if (doubleClick)
                d.UserDoubleClicks(CNewDeviceDialog::kTypeList);
            else
                d.UserClicks(uikit::kIdOk);
        });
        ASSERT_EQ(dialog.DoModal(), uikit::kIdOk);
        EXPECT_EQ(dialog.SelectedType(), &type);
        EXPECT_EQ(type.Options[0]->InitialValue, first);
        EXPECT_EQ(type.Options[1]->InitialValue, second);
    }
}

TEST_F(NewDeviceDialogTest, ANameInUseKeepsTheDialogOpen)
{
    network->CreateDevice(kProcessor, CAES24Path("", "Stage", ""));
    CNewDeviceDialog dialog(types, library.Strings, *network, DeviceNameCounter());
    dialog.selectedType = IndexOf(kProcessor);
    dialogs.Queue([&](uikit::Dialog& d) {
        d.UserTypes(CNewDeviceDialog::kNameEdit, "Stage");
        d.UserClicks(uikit::kIdOk);
        EXPECT_FALSE(d.IsEnded());
        ASSERT_FALSE(ui.Boxes().empty());
        EXPECT_EQ(ui.Boxes().back().text, "Device name is not unique");
        d.UserTypes(CNewDeviceDialog::kNameEdit, "Foyer");
        d.UserClicks(uikit::kIdOk);
    });
    ASSERT_EQ(dialog.DoModal(), uikit::kIdOk);
    EXPECT_EQ(dialog.Name(), "Foyer");
}

TEST_F(NewDeviceDialogTest, ATypeWithoutOptionsLeavesBothListsEmpty)
{
    // Every shipped type has options: one without, named as the first.
    BoxDescriptorRecord bare;
    bare.Id = 0xB0B;
    bare.NameId = types.front()->NameId;
    bare.SetStrings(&library.Strings);
    types.push_back(&bare);
    // The processor's option looked at first: its setting chosen there is kept when the bare
    // type is double-clicked.
    const int processor = TypeWithTwoOptions();
    ASSERT_GE(processor, 0);
    OptionDescriptorRecord& option = *types[static_cast<std::size_t>(processor)]->Options[0];
    const std::uint16_t chosen = option.InitialValue == 0 ? 1 : 0;
    CNewDeviceDialog dialog(types, library.Strings, *network, DeviceNameCounter());
    dialog.selectedType = processor;
    dialogs.Queue([&](uikit::Dialog& d) {
        d.UserSelects(CNewDeviceDialog::kSettingList, chosen);
        d.UserSelects(CNewDeviceDialog::kTypeList, static_cast<int>(types.size()) - 1);
        EXPECT_TRUE(d.Items(CNewDeviceDialog::kOptionList).empty());
        EXPECT_TRUE(d.Items(CNewDeviceDialog::kSettingList).empty());
        d.UserDoubleClicks(CNewDeviceDialog::kTypeList);
    });
    EXPECT_EQ(dialog.DoModal(), uikit::kIdOk);
    EXPECT_EQ(dialog.SelectedType(), &bare);
    EXPECT_EQ(option.InitialValue, chosen);
}

}  // namespace
}  // namespace korvalin::test
