// Guards the library container: completing the load (duplicate macros, the all-classes
// device type) and a reload that must leave the library as complete as the first load.
#include "ClassLibFixture.h"

#include "classlib/MacroDescriptor.h"
#include "platform/RecordingUiServices.h"

#include <gtest/gtest.h>

namespace korvalin {
namespace {

// Fills libraries with bare classes, macros and device types in memory and checks what completing
// the load turns them into, how duplicate macros are resolved through a chooser callback, and what
// clearing the library leaves. The second half stores class references to bytes and loads them
// into another library. That works for macros because the reference carries their name, while
// their ids depend on the order in which a library handed them out.
std::unique_ptr<ClassDescriptor> MakeClass(std::uint32_t id, std::uint16_t flags = 0)
{
    auto cls = std::make_unique<ClassDescriptor>();
    cls->Id = id;
    cls->DescriptorFlags = flags;
    return cls;
}

// Takes the id and the name's text number from the given library, so the macro belongs in that
// library alone. Each call uses up one macro id.
std::unique_ptr<MacroDescriptor> MakeMacro(PRSInfo& library, const std::string& name, const std::string& file,
                                           std::vector<std::uint32_t> contained = {})
{
    auto macro = std::make_unique<MacroDescriptor>();
    macro->Id = library.NextMacroId();
    macro->NameId = library.AddString(name);
    macro->FileName = file;
    for (std::uint32_t id : contained)
        macro->ContainedInstances.push_back({.ClassId = id});
    return macro;
}

TEST(ContainerTest, MacroIdsStartAbovePlainIds)
{
    PRSInfo library;
    EXPECT_EQ(library.NextMacroId(), 0x10000u);
    EXPECT_EQ(library.NextMacroId(), 0x10001u);
    // Reports the id handed out last without using up another.
    EXPECT_EQ(library.CurrentMacroId(), 0x10001u);
    // The border lies between 0xFFFF and 0x10000: ids that fit in 16 bits are plain classes, those
    // from 0x10000 up are macros.
    EXPECT_FALSE(PRSInfo::IsMacroId(0xFFFF));
    EXPECT_TRUE(PRSInfo::IsMacroId(0x10000));
    // Both texts are there before any file is read, so the numbers 0 and 1 are taken in every
    // library.
    EXPECT_EQ(library.GetString(1), "Total Configuration");
    EXPECT_EQ(library.GetString(0), "NULL");
}

TEST(ContainerTest, CompleteLoadAddsTheAllClassesDeviceType)
{
    PRSInfo library;
    library.ClassList.push_back(MakeClass(300));
    library.ClassList.push_back(MakeClass(301, 1));  // kept out of the all-classes configuration
    // Its one contained class, 300, is admitted to the all-classes configuration, so the macro is
    // usable there too.
    library.ClassList.push_back(MakeMacro(library, "M", "m.KMC", {300}));
    auto box = std::make_unique<BoxDescriptorRecord>();
    box->Id = 300;  // shares its id with a class
    auto configuration = std::make_unique<ConfigurationDescriptorRecord>();
    configuration->NameId = library.AddString("Main");
    box->Configurations.push_back(std::move(configuration));
    library.BoxList.push_back(std::move(box));

    library.CompleteLoad();
    // A second call must not add another built-in device type; the size of 2 below would become 3.
    library.CompleteLoad();  // once only
    EXPECT_EQ(library.BoxList.size(), 2u);
    // The list holds the box added here and the built-in one, but GetBoxes leaves the built-in one
    // out.
    EXPECT_EQ(library.GetBoxes().size(), 1u);
    ConfigurationDescriptorRecord* all = library.FindConfiguration("Total Configuration");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetName(), "Total Configuration");
    // The built-in device type has id 0 and shares its name with its only expected configuration.
    EXPECT_EQ(library.FindBox(0)->GetName(), "Total Configuration");
    EXPECT_EQ(library.FindBox(0)->GetConfiguration(0), all);
    // Class 301 is missing because of its flag 1; the macro follows the class it contains.
    EXPECT_EQ(all->UsableClasses, (std::vector<std::uint32_t>{300, 0x10000}));
    EXPECT_EQ(library.GetClasses(false).size(), 2u);
    EXPECT_EQ(library.GetClasses(true).size(), 3u);
    EXPECT_EQ(library.FindDescriptor(300), library.BoxList[0].get());  // the box wins
    // The same id 300 leads to the class here, because this look-up does not consider boxes.
    EXPECT_EQ(library.FindClass(300), library.ClassList[0].get());
    EXPECT_EQ(library.FindMacroIdByName("M"), 0x10000u);
    // Names are compared with case, and 0 means that no macro was found, which no macro id can be.
    EXPECT_EQ(library.FindMacroIdByName("m"), 0u);
    EXPECT_EQ(library.FindConfiguration("Main"), library.BoxList[0]->Configurations[0].get());
    EXPECT_EQ(library.FindConfiguration("total configuration"), nullptr);
}

TEST(ContainerTest, DuplicateMacrosAreSettledInOnePass)
{
    using Choice = PRSInfo::DuplicateChoice;
    struct Case {
        const char* what;
        std::vector<Choice> answers;
        std::vector<std::string> offered;  // "first file/second file" per dialog
        std::vector<std::string> kept;
    };
    // Walks a, b, c as pairs. Dropping the first moves on with the second: a goes, then b meets c.
    // Dropping the second ends the walk, so after b goes, a and c are never offered as a pair and
    // both stay. Closing the dialog drops nothing and goes on from a/b to b/c.
    const Case cases[] = {
        {"drop the first twice", {Choice::First, Choice::First}, {"a/b", "b/c"}, {"c"}},
        {"drop the first, then the second", {Choice::First, Choice::Second}, {"a/b", "b/c"}, {"b"}},
        {"drop the second ends that name", {Choice::Second}, {"a/b"}, {"a", "c"}},
        {"closed keeps both", {Choice::None, Choice::None}, {"a/b", "b/c"}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        PRSInfo library;
        library.ClassList.push_back(MakeMacro(library, "Same", "a"));
        // An ordinary class between the macros shows that the pairs need not be neighbours in the
        // list and that settling them removes no plain class.
        library.ClassList.push_back(MakeClass(5));
        library.ClassList.push_back(MakeMacro(library, "Same", "b"));
        library.ClassList.push_back(MakeMacro(library, "Same", "c"));
        std::vector<std::string> offered;
        std::size_t next = 0;
        library.SetDuplicateMacroChooser([&](const std::string& name, const std::string& a, const std::string& b) {
            EXPECT_EQ(name, "Same");
            offered.push_back(a + "/" + b);
            // If more dialogs come than the case has answers, nothing is dropped and the extra
            // pair shows up in the comparison of the offered list.
            return next < c.answers.size() ? c.answers[next++] : Choice::None;
        });
        library.CompleteLoad();
        // Checks the pairs as well as the outcome, since a different order of questions could
        // leave the same macros.
        EXPECT_EQ(offered, c.offered) << c.what;
        std::vector<std::string> kept;
        for (const auto& cls : library.ClassList)
            if (cls->IsMacro())
                kept.push_back(static_cast<MacroDescriptor&>(*cls).FileName);
        EXPECT_EQ(kept, c.kept) << c.what;
        EXPECT_NE(library.FindClass(5), nullptr) << c.what;
    }
}

TEST(ContainerTest, RemoveAllKeepsBuiltInTextsAndAsksForCompletion)
{
    PRSInfo library;
    // A new library does not ask for completion; only after RemoveAll has taken the built-in
    // device type away does it do so.
    EXPECT_FALSE(library.NeedsCompleting());
    library.ClassList.push_back(MakeClass(300));
    library.CompleteLoad();
    library.RemoveAll();
    EXPECT_TRUE(library.ClassList.empty());
    EXPECT_TRUE(library.BoxList.empty());
    EXPECT_EQ(library.GetString(1), "Total Configuration");
    EXPECT_EQ(library.GetString(0), "NULL");
    EXPECT_TRUE(library.NeedsCompleting());
    // Completing again after the clearing must work in full, although the library was completed
    // once before.
    library.CompleteLoad();
    EXPECT_FALSE(library.NeedsCompleting());
    EXPECT_NE(library.FindConfiguration("Total Configuration"), nullptr);
}

TEST(ContainerTest, FileListLeavesOutTheProgramsOwnFile)
{
    PRSInfo library;
    // The entry named "KORVALIN" gets no row; the other appears with its version turned into text,
    // 7 as "7".
    for (auto [name, version] : {std::pair{"KORVALIN", 3}, {"Mixers", 7}}) {
        auto info = std::make_unique<GeneralInfoRecord>();
        info->Name = name;
        info->Version = version;
        library.GeneralInfoList.push_back(std::move(info));
    }
    EXPECT_EQ(library.FileListRows(), (std::vector<std::pair<std::string, std::string>>{{"Mixers", "7"}}));
}

}  // namespace
}  // namespace korvalin

namespace korvalin {
namespace {

std::vector<std::uint8_t> StoreRef(PRSInfo& library, std::uint32_t id, PRSDescriptor* descriptor)
{
    platform::MemFile file;
    platform::Archive out(file, platform::Archive::Mode::Store);
    library.SerializeClassRef(out, id, descriptor, false);
    out.Close();
    return file.Detach();
}

// On return id holds the id the class has in this library, which for a macro may differ from the
// one it was stored under.
PRSDescriptor* LoadRef(PRSInfo& library, const std::vector<std::uint8_t>& bytes, std::uint32_t& id, bool mustExist)
{
    platform::MemFile file(bytes);
    platform::Archive in(file, platform::Archive::Mode::Load);
    return library.SerializeClassRef(in, id, nullptr, mustExist);
}

TEST(ClassRefTest, MacrosAreStoredByNameAndMissingClassesReportedOnce)
{
    platform::RecordingUiServices ui;
    platform::SetUi(&ui);
    PRSInfo before;
    before.ClassList.push_back(MakeClass(300));
    before.ClassList.push_back(MakeMacro(before, "Strip", "s.KMC"));
    auto plain = StoreRef(before, 300, before.ClassList[0].get());
    auto macro = StoreRef(before, 0x10000, before.ClassList[1].get());
    auto none = StoreRef(before, 0, nullptr);
    // A plain class is stored as its id in four bytes, lowest first: 300 is 0x12C, so 2C 01 00 00.
    EXPECT_EQ(plain, (std::vector<std::uint8_t>{0x2C, 0x01, 0, 0}));
    // No class is stored as four FF bytes, and loading that gives a null pointer and id 0.
    EXPECT_EQ(none, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));

    PRSInfo later;  // another run: the macro has another id
    // Uses up 0x10000, so that "Strip" gets 0x10001 here and can be matched by its name but not by
    // its old id.
    later.NextMacroId();
    later.ClassList.push_back(MakeMacro(later, "Strip", "s.KMC"));
    std::uint32_t id = 0;
    EXPECT_EQ(LoadRef(later, macro, id, false), later.ClassList[0].get());
    EXPECT_EQ(id, 0x10001u);
    EXPECT_EQ(LoadRef(later, none, id, false), nullptr);
    EXPECT_EQ(id, 0u);
    // Five loads of the same missing class give null each time but must add just one message box
    // in all.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LoadRef(later, plain, id, false), nullptr);
    // When the class must exist, the load throws instead of returning null; the count of one box
    // below includes this attempt as well.
    EXPECT_THROW(LoadRef(later, plain, id, true), platform::ArchiveException);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text,
              "Saved file refers to a processing object class (0000012c) which cannot be found\n"
              "Processing object will be removed");
    // A macro that cannot be found is reported by its name, where a plain class is reported by its
    // number in hex.
    PRSInfo empty;
    EXPECT_EQ(LoadRef(empty, StoreRef(later, 0x10001, later.ClassList[0].get()), id, false), nullptr);
    EXPECT_EQ(ui.Boxes().back().text,
              "Saved file refers to a processing object class \"Strip\" which cannot be found\n"
              "Processing object will be removed");
    platform::SetUi(nullptr);
}

}  // namespace
}  // namespace korvalin
