/*
 * Saves designs to disk, opens them again and compares the models and bytes, so that a change to
 * the file format or the save path shows up as a failure. A test builds a design, writes it into
 * the fixture's directory and reads it back with Open, which gives null for a refused file and
 * leaves the reason in the fixture's message boxes. Those boxes pile up within a test, so a test
 * that checks the latest message often clears them first. Files of older versions are cut from the
 * bytes the current writer produces, which ties those tests to the exact record layout.
 */
#include "tests/document/DesignFixture.h"

#include "platform/Archive.h"
#include "platform/File.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace korvalin {
namespace {

using namespace testing_doc;

TEST_F(DesignFileTest, NewDesignHasAdminMacroDeviceAndOneWindow)
{
    auto doc = NewDesign();
    ASSERT_EQ(doc->users.size(), 1u);
    EXPECT_EQ(doc->users[0]->Name, "admin");
    EXPECT_EQ(doc->users[0]->Level, 1);
    // CheckLogin answers with the user's level, not a plain yes or no: 1 here for admin, and 0
    // when the name or password does not match.
    EXPECT_EQ(doc->CheckLogin("admin", "qelvo"), 1);
    EXPECT_EQ(doc->records.size(), 1u);
    EXPECT_EQ(doc->currentUserLevel, 1);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NE(doc->MacroDevice(), nullptr);

    // The built-in passwords come from the profile's settings.
    BuiltInPasswords fromProfile;
    fromProfile.admin = "harbour";
    CAPPKorvalinDoc other(&library, fromProfile);
    // The users come into being with the new document, so the passwords given to the constructor
    // count only once this has run.
    other.OnNewDocument();
    EXPECT_EQ(other.CheckLogin("admin", "qelvo"), 0);
    EXPECT_EQ(other.CheckLogin("admin", "harbour"), 1);
}

TEST_F(DesignFileTest, TheMacroDeviceHasItsMacroDataAndTheFileNoSharedMacroData)
{
    auto doc = NewDesign(1);
    CDEVDeviceInstance* macro = doc->MacroDevice();
    ASSERT_NE(macro, nullptr);
    ASSERT_NE(macro->GetCurrentConfiguration(), nullptr);
    // A raw pointer into the configuration, valid only while the design and this configuration
    // live.
    const CCFGMacroData* data = macro->GetCurrentConfiguration()->MacroData.get();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Group, "<NONE>");
    EXPECT_EQ(data->Revision, 1);
    EXPECT_TRUE(data->Exports.empty());

    // The shared macro data is an older form: only read, never written.
    const fs::path path = dir / "macro.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The archive writes the name of a class as text when it first stores an object of it, so a
    // search of the raw bytes is enough to show that no such object was written.
    EXPECT_EQ(bytes.find("CCFGSharedMacroData"), std::string::npos);
    auto back = Open(path);
    ASSERT_NE(back, nullptr) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    ASSERT_NE(back->MacroDevice(), nullptr);
    ASSERT_NE(back->MacroDevice()->GetCurrentConfiguration(), nullptr);
    EXPECT_NE(back->MacroDevice()->GetCurrentConfiguration()->MacroData, nullptr);
}

TEST_F(DesignFileTest, DesignRoundTripsAndSaveIsAFixedPoint)
{
    auto doc = NewDesign(4);
    doc->users.push_back(std::make_unique<cSECUser>("Mia", "tide", 3));
    doc->SetTitleBlockField("Client", "Harbour Hall");
    doc->drawFrame = 1;
    doc->currentPresetName = "Evening";
    // A read opens the first window when none is open. Without this flag the second save would
    // hold a 1 where the first held a 0, and the byte comparison at the end would fail.
    doc->records[0]->open = 1;
    ASSERT_EQ(doc->records[0]->pages.size(), 1u) << "the first window lists the first page";
    const fs::path first = dir / "a.kdf", second = dir / "b.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(first.string()));
    const auto bytes = Bytes(first);
    ASSERT_GE(bytes.size(), 16u);
    // The header is four letters, the version, the length of the version history and its entries,
    // as little-endian 32-bit numbers. A design made and saved at version 46 has one entry, 46, so
    // the header takes 4 + 4 + 4 + 4 = 16 bytes. The version tests below count their offsets from
    // this.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16),
              (std::vector<std::uint8_t>{'K', 'R', 'V', 'L', 46, 0, 0, 0, 1, 0, 0, 0, 46, 0, 0, 0}));

    auto back = Open(first);
    ASSERT_NE(back, nullptr) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    EXPECT_EQ(back->Network()->GetDevices().size(), doc->Network()->GetDevices().size());
    EXPECT_EQ(back->Network()->GetDesignFileId(), doc->Network()->GetDesignFileId());
    ASSERT_EQ(back->users.size(), 2u);
    EXPECT_EQ(back->CheckLogin("Mia", "tide"), 3);
    std::string field = "Client";
    EXPECT_TRUE(back->GetTitleBlockField(field));
    EXPECT_EQ(field, "Harbour Hall");
    EXPECT_EQ(back->drawFrame, 1);
    EXPECT_EQ(back->currentPresetName, "Evening");
    // The file's version already ends its history, so reading adds no second 46. If it did, each
    // save would grow the file and the bytes could not match.
    EXPECT_EQ(back->versionHistory, (std::vector<std::int32_t>{46}));
    ASSERT_EQ(back->records.size(), 1u);
    EXPECT_EQ(back->records[0]->pages.size(), 1u);
    EXPECT_NE(back->MacroDevice(), nullptr);
    EXPECT_EQ(back->currentUserLevel, 1);
    EXPECT_TRUE(back->errorsFound.empty());

    // Saved from the model that was read, not from the one built here, so a value lost on reading
    // shows up as a difference in the bytes.
    ASSERT_TRUE(back->OnSaveDocument(second.string()));
    EXPECT_EQ(Bytes(second), bytes);
}

TEST_F(DesignFileTest, ADesignOfProcessingObjectsIsWrittenAgainByteForByte)
{
    // The benchmark's design in small: processors full of the objects whose values, switchable
    // groups, selectors and parameter-preset stores make most of a show-size file.
    constexpr std::uint32_t kProcessor = 773;
    constexpr std::uint32_t kClasses[] = {300, 310, 302, 360};
    auto doc = NewDesign();
    // The registry is set for the whole program while the objects are made, and reset before the
    // save so that no pointer to this design's registry stays behind.
    SetDesignRegistry(&doc->Registry());
    for (int d = 0; d < 2; ++d) {
        CDEVDeviceInstance* device =
            doc->Network()->CreateDevice(kProcessor, CAES24Path("Net", "U" + std::to_string(d + 1), ""));
        ASSERT_NE(device, nullptr);
        for (std::uint32_t cls : kClasses)
            ASSERT_NE(doc->Network()->AddProcessingObject(cls, device->Configurations[0].get(), device), nullptr);
    }
    SetDesignRegistry(nullptr);
    // Reading flags the first window open when none was: flagged already, it reads as written.
    doc->records[0]->open = 1;
    const fs::path first = dir / "objects.kdf", second = dir / "again.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(first.string()));
    auto back = Open(first);
    ASSERT_NE(back, nullptr);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list. The same holds for the Boxes() texts and the other errorsFound messages in these
    // tests.
    EXPECT_TRUE(back->errorsFound.empty()) << back->errorsFound.front();
    std::size_t listed = 0;
    for (CDEVDeviceInstance* device : back->Network()->GetDevices())
        for (CDEVProcessingObjectInstance* object : device->GetProcessingObjects()) {
            // Counting the values guards the check below it: with empty lists the inner loop would
            // pass without looking anything up.
            listed += object->ValueIds.size();
            for (const Identity& id : object->ValueIds)
                EXPECT_NE(back->Registry().Find(id), nullptr) << object->Path.GetText();
        }
    // Two devices with four objects each make eight objects, so the design must list more than ten
    // values per object on average.
    EXPECT_GT(listed, 8u * 10u);
    ASSERT_TRUE(back->OnSaveDocument(second.string()));
    EXPECT_EQ(Bytes(second), Bytes(first));
}

TEST_F(DesignFileTest, LinksAndParameterPresetStoresComeBackWithTheDesign)
{
    auto doc = NewDesign();
    ASSERT_NE(AddInputSelector(*doc), nullptr);
    ASSERT_EQ(doc->links.size(), 2u) << "the object's links are the design's";
    auto storesOf = [](CAPPKorvalinDoc& d) {
        TDirectLinkedList<Possession> found;
        // The collected list is dropped and only the returned count is used.
        return d.Registry().CollectByClassId(kClassIdLocalPresetStore, found);
    };
    ASSERT_EQ(storesOf(*doc), 1);
    const fs::path first = dir / "linked.kdf", second = dir / "again.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(first.string()));

    auto back = Open(first);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->errorsFound.empty()) << back->errorsFound.front();
    ASSERT_EQ(back->links.size(), 2u);
    // The count of members is checked as well, since a link could come back with its ends missing
    // and still be counted as a link.
    EXPECT_EQ(back->links[0]->GetMembers().size(), 4u);
    EXPECT_EQ(storesOf(*back), 1);
    // What was read is written again: nothing is dropped on the next save.
    ASSERT_TRUE(back->OnSaveDocument(second.string()));
    auto again = Open(second);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->links.size(), 2u);
    EXPECT_EQ(storesOf(*again), 1);
}

TEST_F(DesignFileTest, AStoreNamedOnlyAsOlderFilesHoldItOpensAndIsKept)
{
    auto doc = NewDesign();
    CDEVProcessingObjectInstance* selector = AddInputSelector(*doc);
    ASSERT_NE(selector, nullptr);
    cLocalPresetStore* store = selector->GetPresetStore(0);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->HasNumber()) << "new stores are numbered";
    // The form older files hold: the store and its object's list name it only.
    const Identity named("Local:4242");
    // The store leaves the registry before its name changes and goes back in afterwards, so that
    // it is filed under the new identity. The object's own list must then be given the same
    // identity, or the lookup that follows would not find the store.
    doc->Registry().Unregister(store);
    store->SetName(named.GetName(), true);
    doc->Registry().AddLoaded(store, true);
    *selector->PresetStores[0] = named;
    ASSERT_EQ(selector->GetPresetStore(0), store);
    const std::size_t states = store->GetStates().size();

    const fs::path first = dir / "named.kdf", second = dir / "again.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(first.string()));
    // The order matters: the second file does not exist until the pass over the first one has
    // written it. The second pass thus checks that a store known by name only stays so after being
    // read and saved.
    for (const fs::path& path : {first, second}) {
        auto back = Open(path);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->errorsFound.empty()) << back->errorsFound.front();
        CDEVDeviceInstance* device = back->Network()->GetDevices().at(0);
        ASSERT_EQ(device->GetProcessingObjects().size(), 1u);
        cLocalPresetStore* read = device->GetProcessingObjects()[0]->GetPresetStore(0);
        ASSERT_NE(read, nullptr) << path;
        EXPECT_TRUE(read->IsNameOnly());
        EXPECT_EQ(read->GetName(), named.GetName());
        EXPECT_EQ(read->GetStates().size(), states);
        if (path == first)
            ASSERT_TRUE(back->OnSaveDocument(second.string()));
    }
}

TEST_F(DesignFileTest, OpeningShowsHowMuchOfTheFileIsRead)
{
    auto doc = NewDesign(4);
    ASSERT_NE(AddInputSelector(*doc), nullptr);
    const fs::path path = dir / "progress.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    // The save above may have shown texts and pumped messages too, so both counts are noted here
    // and only what the open adds is looked at.
    const std::size_t texts = ui.StatusTexts().size();
    const int pumps = ui.PumpCount();
    ASSERT_NE(Open(path), nullptr);

    std::vector<int> shown;
    const std::string prefix = "Reading 'progress.kdf' ";
    for (std::size_t i = texts; i < ui.StatusTexts().size(); ++i)
        if (const std::string& text = ui.StatusTexts()[i]; text.starts_with(prefix)) {
            EXPECT_TRUE(text.ends_with(" % done")) << text;
            // The number stands right after the prefix and stoi stops at the first character that
            // is not a digit: "40 % done" gives 40.
            shown.push_back(std::stoi(text.substr(prefix.size())));
        }
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // Sorted and without equal neighbours means strictly rising: 10, 40, 100 passes, while 10, 40,
    // 40 fails here and 40, 10 fails the check before.
    EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end()) << "each percentage is shown once";
    EXPECT_EQ(shown.back(), 100);
    EXPECT_GT(ui.PumpCount(), pumps) << "the window is kept answering while it reads";
}

TEST_F(DesignFileTest, OlderVersionGates)
{
    // A design without devices or a macro device, whose inner records differ between the
    // versions only where their own gates say: the network's design-file id (read above 38)
    // and the device's event filter (above 38).
    CAPPKorvalinDoc doc(&library);
    // Two windows are needed to show that reading an older file opens the first one and leaves the
    // second closed. OnNewDocument is not called, which is why this design has no macro device.
    doc.NewMapWindowRecord();
    doc.NewMapWindowRecord();
    const fs::path path = dir / "gate.kdf";
    ASSERT_TRUE(doc.OnSaveDocument(path.string()));
    const auto current = Bytes(path);
    auto stored = [](auto&& write) {
        platform::MemFile file;
        platform::Archive out(file, platform::Archive::Mode::Store);
        write(out);
        out.Close();
        return file.Data().size();
    };
    // The network starts at byte 20, after the 16 bytes of the header and four more. Its length is
    // measured by writing it alone to a memory file, so the offsets follow when the record grows.
    const std::size_t networkEnd = 20 + stored([&](platform::Archive& a) { a.WriteObject(doc.Network()); });
    // Stands in for the missing macro device: a fresh device's record has the length of the one in
    // the file, and its event filter closes that record.
    CDEVDeviceInstance placeholder;
    const std::size_t deviceEnd = networkEnd + 20 + stored([&](platform::Archive& a) { placeholder.Serialize(a); });
    const std::size_t filterBytes = stored([&](platform::Archive& a) { placeholder.EventFilter.Serialize(a); });
    const std::size_t presetLists = deviceEnd + 8;  // after the macro pages and the stores
    const std::size_t macroName = 4 + 11;

    // Turns the current bytes into an older file by taking out what the older version lacked. The
    // cuts run from the end of the file to its start, because each offset was measured in the
    // uncut file and an earlier cut would shift those behind it.
    auto olderFile = [&](int version) {
        auto b = current;
        // The version is a little-endian 32-bit number, so for values below 256 changing its first
        // byte is enough.
        b[4] = static_cast<std::uint8_t>(version);
        if (version <= 16)
            b.resize(b.size() - macroName);
        if (version <= 21)
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(presetLists), b.begin() + static_cast<std::ptrdiff_t>(presetLists + 4));
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(deviceEnd - filterBytes), b.begin() + static_cast<std::ptrdiff_t>(deviceEnd));
        // The design-file id is the last four bytes of the network's record.
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(networkEnd - 4), b.begin() + static_cast<std::ptrdiff_t>(networkEnd));
        b.erase(b.begin() + 8, b.begin() + 16);  // no history
        return b;
    };
    // Below 22 the network and device records change as well (their own tests cover that);
    // the top-level gates at 21 and 16 are in the reader beside this one.
    for (int version : {33}) {
        WriteBytes(path, olderFile(version));
        auto back = Open(path);
        ASSERT_NE(back, nullptr) << version << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
        EXPECT_EQ(back->versionHistory, (std::vector<std::int32_t>{version}));
        EXPECT_EQ(back->macroFileName, "Macro File");
        ASSERT_EQ(back->records.size(), 2u);
        EXPECT_EQ(back->records[0]->open, 1) << "no record was open: the first one is";
        EXPECT_EQ(back->records[1]->open, 0);
        if (version == 33) {
            ASSERT_TRUE(back->OnSaveDocument(path.string()));
            auto again = Open(path);
            ASSERT_NE(again, nullptr);
            // The version read comes first and the one written last, so the file still tells that
            // it began as 33.
            EXPECT_EQ(again->versionHistory, (std::vector<std::int32_t>{33, 46}));
        }
    }
    // A file cut where the old form would end is refused at the current version.
    WriteBytes(path, std::vector<std::uint8_t>(current.begin(), current.end() - static_cast<std::ptrdiff_t>(macroName)));
    // The macro file name may be absent only up to version 16. These bytes still say 46, so the
    // reader must run into the end of the file and refuse it.
    EXPECT_EQ(Open(path), nullptr);
}

TEST_F(DesignFileTest, VersionGatesBelow33)
{
    // A design whose network is empty and whose macro device has no configuration: the file's
    // older forms differ from the current one only where the gates say, so they are cut from
    // the current bytes. Each row of the device's tail is tied to the value it reads back.
    auto doc = NewDesign();
    CDEVDeviceInstance* macro = doc->MacroDevice();
    ASSERT_NE(macro, nullptr);
    // Configurations, pages and users would bring records with layouts of their own into the file,
    // and the fixed offsets below would no longer hold.
    macro->Configurations.clear();
    // The control-system page and panel pages carry gates of their own, tested with them.
    macro->AmxDataSet.reset();
    macro->Pages.clear();
    macro->NeedsCompile = 0;
    macro->NeedsLoad = 0;
    // These values differ from what a reader fills in when the field is absent: 7 against 0 here,
    // 5 against 1 for the type value, and "Show Macros" against "Macro File". Equal values could
    // not tell a field that was read from one that was skipped.
    macro->LoadCounter = 7;
    macro->TypeDescriptorValue = 5;
    doc->macroFileName = "Show Macros";
    doc->users.clear();
    const fs::path path = dir / "old.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    const auto current = Bytes(path);
    // Measures how many bytes a record takes. The archive is closed before the size is taken, as
    // buffered bytes reach the memory file only then.
    auto stored = [&](auto&& write) {
        platform::MemFile file;
        platform::Archive out(file, platform::Archive::Mode::Store, 4096, doc.get());
        write(out);
        out.Close();
        return file.Data().size();
    };
    using Bytes_ = std::vector<std::uint8_t>;
    auto slice = [&](std::size_t from, std::size_t n) {
        return Bytes_(current.begin() + static_cast<std::ptrdiff_t>(from),
                      current.begin() + static_cast<std::ptrdiff_t>(from + n));
    };
    const std::size_t networkBytes = stored([&](platform::Archive& a) { a.WriteObject(doc->Network()); });
    const std::size_t networkEnd = 20 + networkBytes;
    // Classes the network named before are written as indexes in the device's record.
    const std::size_t deviceEnd = networkEnd + 20 + stored([&](platform::Archive& a) {
                                      a.WriteObject(doc->Network());
                                      macro->Serialize(a);
                                  }) - networkBytes;
    const std::size_t filterBytes = stored([&](platform::Archive& a) { macro->EventFilter.Serialize(a); });
    // needs compile 4, check words 8, hardware 2, needs load 4, load counter 4, pages 4, type value 4
    const std::size_t tail = deviceEnd - filterBytes - 30;
    // Counted back from the end of the network's record: four bytes of design-file id, one single
    // byte, and the four-byte count of the reserved list.
    const std::size_t reserved = networkEnd - 4 - 1 - 4;
    // Checks the computed offset before anything is cut there: an empty list is stored as a count
    // of zero, four zero bytes.
    ASSERT_EQ(slice(reserved, 4), Bytes_(4, 0)) << "the empty reserved list";

    // Builds the file of version v front to back from pieces of the current one, each piece under
    // the condition by which the reader expects it. Offsets always refer to the uncut current
    // bytes, so the pieces do not shift each other.
    auto olderFile = [&](int v) {
        Bytes_ b(current.begin(), current.begin() + 8);
        b[4] = static_cast<std::uint8_t>(v);
        auto add = [&](const Bytes_& part) { b.insert(b.end(), part.begin(), part.end()); };
        if (v > 33)
            add(slice(8, 8));
        add(slice(16, reserved - 16));
        // The current file has no such lists, so they cannot be sliced from it. Two counts of
        // zero, four bytes each, are put in instead.
        if (v < 22)
            add(Bytes_(8, 0));  // two identity lists, empty
        add(slice(reserved, 5));
        if (v > 38)
            add(slice(networkEnd - 4, 4));
        add(slice(networkEnd, tail - networkEnd));
        add(slice(tail, 4));
        if (v > 6)
            add(slice(tail + 4, 8));
        if (v > 9)
            add(slice(tail + 12, 2));
        // Only versions 12 to 19 hold these eight bytes. Leaving them out for version 19, or
        // adding them for 21, would shift every field behind them.
        if (v >= 12 && v <= 19)
            add(Bytes_(8, 0));
        if (v > 18)
            add(slice(tail + 14, 4));
        if (v > 22)
            add(slice(tail + 18, 4));
        if (v > 27)
            add(slice(tail + 22, 4));
        if (v > 32)
            add(slice(tail + 26, 4));
        if (v > 38)
            add(slice(tail + 30, filterBytes));
        // The eight bytes after the device belong to the macro pages and the stores and are there
        // in all versions; the four that follow came with version 22.
        add(slice(deviceEnd, 8));
        if (v > 21)
            add(slice(deviceEnd + 8, 4));
        const std::size_t macroName = 4 + 12;
        add(slice(deviceEnd + 12, current.size() - macroName - deviceEnd - 12));
        if (v > 16)
            add(slice(current.size() - macroName, macroName));
        return b;
    };
    // The current form cut by the same rule is the current file.
    ASSERT_EQ(olderFile(46), current);
    // The versions stand mostly on both sides of a gate, such as 42 and 41, 33 and 32, 28 and 27,
    // or 17 and 16, so that a comparison off by one shows up.
    for (int v : {42, 41, 38, 33, 32, 28, 27, 23, 22, 21, 19, 18, 17, 16, 15}) {
        ui.Clear();
        WriteBytes(path, olderFile(v));
        auto back = Open(path);
        ASSERT_NE(back, nullptr) << v << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
        // Above 33 the file's history (here the current writer's) is read and the version added.
        const std::vector<std::int32_t> history = v > 33 ? std::vector<std::int32_t>{46, v} : std::vector<std::int32_t>{v};
        // For example, version 42 gives 46, 42, and version 33, whose file has no history, gives
        // just 33.
        EXPECT_EQ(back->versionHistory, history) << v;
        EXPECT_EQ(back->macroFileName, v > 16 ? "Show Macros" : "Macro File") << v;
        CDEVDeviceInstance* read = back->MacroDevice();
        // The file holds 0 for all these versions, yet anything below 42 comes back as needing a
        // compile. Version 42 is the first whose stored value counts.
        EXPECT_EQ(read->NeedsCompile, v < 42 ? 1 : 0) << v;
        EXPECT_EQ(read->NeedsLoad, v > 18 ? 0 : 1) << v;
        EXPECT_EQ(read->LoadCounter, v > 22 ? 7 : 0) << v;
        EXPECT_EQ(read->TypeDescriptorValue, v > 32 ? 5 : 1) << v;
        EXPECT_EQ(back->Network()->GetDesignFileId(), v > 38 ? doc->Network()->GetDesignFileId() : back->Network()->GetDesignFileId());
        // Saved again, an old design takes the current form and remembers where it came from.
        ASSERT_TRUE(back->OnSaveDocument(path.string())) << v;
        auto again = Open(path);
        ASSERT_NE(again, nullptr) << v;
        // With the entry added by the save, version 42 ends as 46, 42, 46 and version 33 as 33,
        // 46.
        auto saved = history;
        saved.push_back(46);
        EXPECT_EQ(again->versionHistory, saved) << v;
    }
    // Device records before 15 cannot be read: refused with the file-format message.
    for (int v : {14, 6}) {
        // Cleared for each version, so the message checked below cannot be one left by the version
        // before.
        ui.Clear();
        WriteBytes(path, olderFile(v));
        EXPECT_EQ(Open(path), nullptr) << v;
        ASSERT_FALSE(ui.Boxes().empty());
        EXPECT_EQ(ui.Boxes().back().text, "Unexpected file format.");
    }
}

TEST_F(DesignFileTest, CorruptFilesAreRefusedWithTheirMessage)
{
    auto doc = NewDesign(1);
    const fs::path path = dir / "bad.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    const auto good = Bytes(path);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool zipHint;
    };
    // Overwrites bytes in a copy of the good file without changing its length, so each case has a
    // single fault. Offset 0 is the magic, 4 the version and 8 the history count.
    auto with = [&](std::size_t at, std::vector<std::uint8_t> patch) {
        auto b = good;
        std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    std::vector<Case> cases = {
        {"zip", with(0, {'P', 'K', 3, 4}), true},
        {"zero magic", with(0, {0, 0, 0, 0}), false},
        {"part of the magic", with(0, {'K', 'R', 0, 0}), false},
        {"version 5", with(4, {5, 0, 0, 0}), false},
        {"later version", with(4, {47, 0, 0, 0}), false},
        {"history count beyond the file", with(8, {0xFF, 0xFF, 0xFF, 0x7F}), false},
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), false},
    };
    for (const Case& c : cases) {
        ui.Clear();
        WriteBytes(path, c.bytes);
        EXPECT_EQ(Open(path), nullptr) << c.what;
        ASSERT_FALSE(ui.Boxes().empty()) << c.what;
        EXPECT_EQ(ui.Boxes().back().text, "Unexpected file format.") << c.what;
        // The zip hint is a box of its own that comes before the usual message, so that case has
        // two boxes and the others one.
        EXPECT_EQ(ui.Boxes().size(), c.zipHint ? 2u : 1u) << c.what;
        if (c.zipHint) {
            EXPECT_EQ(ui.Boxes().front().text, "This may be a zip file");
        }
    }
    // The open design is untouched by a refused file.
    EXPECT_EQ(doc->Network()->GetDevices().size(), 1u);
}

TEST_F(DesignFileTest, AnEmptyUserEntryIsADamagedFile)
{
    auto doc = NewDesign();
    doc->securityEnabled = 1;
    doc->users.push_back(nullptr);
    const fs::path path = dir / "users.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    ScriptedLogin login;
    // The right answer is at hand, so the open cannot fail for want of a login; the message then
    // shows that the file itself was refused.
    login.answers = {{"admin", "qelvo"}};
    EXPECT_EQ(Open(path, &login), nullptr);
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Unexpected file format.");
}

TEST_F(DesignFileTest, LoginAcceptedRefusedAndDelayed)
{
    auto doc = NewDesign();
    doc->securityEnabled = 1;
    doc->users.push_back(std::make_unique<cSECUser>("Mia", "tide", 4));
    const fs::path path = dir / "login.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));

    std::vector<long long> slept;
    // The sleep is passed in as a function, so the delays are recorded and the test does not
    // really wait.
    LoginThrottle throttle([&](std::chrono::milliseconds d) { slept.push_back(d.count()); });
    ScriptedLogin login;
    // The first answer has the right password but the name in lower case, and it must be refused:
    // names are matched with their case. The second has the wrong password, and the third gets in.
    login.answers = {{"mia", "tide"}, {"Mia", "wrong"}, {"Mia", "tide"}};
    auto back = Open(path, &login, &throttle);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->currentUserName, "Mia");
    EXPECT_EQ(back->currentUserLevel, 4);
    EXPECT_EQ(login.namesShown, (std::vector<std::string>{"admin", "Mia"}));
    // Two refusals give two delays, the second longer than the first, and the accepted login adds
    // none.
    EXPECT_EQ(slept, (std::vector<long long>{1000, 2000}));
    int refusals = 0;
    for (const auto& box : ui.Boxes()) {
        refusals += box.text == "Invalid name and/or password! Access denied.";
        EXPECT_EQ(box.text.find("tide"), std::string::npos) << "no password is shown";
    }
    EXPECT_EQ(refusals, 2);

    // Cancel refuses the open; a user of level 0 cannot log in.
    ScriptedLogin cancel;
    // A login without scripted answers acts as a user who cancels.
    EXPECT_EQ(Open(path, &cancel, &throttle), nullptr);
    // Level 0 is also what CheckLogin returns for a refusal, so a user with that level is refused
    // even with the right password.
    back->users[1]->Level = 0;
    EXPECT_EQ(back->CheckLogin("Mia", "tide"), 0);
}

TEST_F(DesignFileTest, SaveKeepsBackupAndAFailedSaveLeavesTheOldFile)
{
    auto doc = NewDesign(1);
    const fs::path path = dir / "keep.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    EXPECT_FALSE(fs::exists(dir / "keep.bak")) << "nothing to keep on the first save";
    const auto first = Bytes(path);
    // The design has to change between the saves. Otherwise both files would be equal, and the
    // backup could not be told from the new file.
    doc->SetTitleBlockField("Rev", "2");
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    EXPECT_EQ(Bytes(dir / "keep.bak"), first);
    const auto second = Bytes(path);
    EXPECT_NE(second, first);

    // A save that fails half way (the network cannot be written) leaves the file as it was
    // and no temporary file behind.
    struct Failing : DesignBlock {
        void Serialize(platform::Archive&) override { throw platform::FileException(platform::FileException::Cause::DiskFull, "", "Disk full."); }
    };
    // The links block is swapped for one that throws as soon as it is written, so the save breaks
    // off inside the file and not before it starts.
    doc->GetBlocks().links = std::make_unique<Failing>();
    ui.Clear();
    EXPECT_FALSE(doc->OnSaveDocument(path.string()));
    EXPECT_EQ(Bytes(path), second);
    // Two entries are the design and its backup; a leftover temporary file would be a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_EQ(ui.Boxes().back().text, "Disk full.");
}

TEST_F(DesignFileTest, ASaveWhoseBackupCannotBeMadeFailsAndKeepsTheFile)
{
    auto doc = NewDesign(1);
    const fs::path path = dir / "keep.kdf";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    const auto first = Bytes(path);
    // Something that no file can replace sits where the backup goes.
    fs::create_directories(dir / "keep.bak" / "inside");
    doc->SetTitleBlockField("Rev", "2");
    ui.Clear();
    EXPECT_FALSE(doc->OnSaveDocument(path.string()));
    // Since the backup is made before the old file is replaced, a failure there must leave the
    // design as it was last saved.
    EXPECT_EQ(Bytes(path), first);
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_NE(ui.Boxes().back().text.find("keep.bak"), std::string::npos) << ui.Boxes().back().text;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"keep.bak", "keep.kdf"})) << "no temporary file is left";

    // A design that cannot be written at all is named in the message, never our temporary file.
    const fs::path nowhere = dir / "missing-folder" / "none.kdf";
    ui.Clear();
    EXPECT_FALSE(doc->OnSaveDocument(nowhere.string()));
    ASSERT_FALSE(ui.Boxes().empty());
    EXPECT_NE(ui.Boxes().back().text.find(nowhere.string()), std::string::npos) << ui.Boxes().back().text;
    EXPECT_EQ(ui.Boxes().back().text.find(".saving"), std::string::npos) << ui.Boxes().back().text;

    // With the way clear the save goes through and the backup is the file it replaced.
    fs::remove_all(dir / "keep.bak");
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    // The failed save did not touch the design file, so what gets replaced now, and kept as the
    // backup, is still the very first version.
    EXPECT_EQ(Bytes(dir / "keep.bak"), first);
}

}  // namespace
}  // namespace korvalin

namespace korvalin {
namespace {

TEST_F(DesignFileTest, AnUnfinishedFileAKilledSaveLeftGoesWithTheNextOpenOrSave)
{
    auto doc = NewDesign(2);
    const fs::path path = dir / "killed.kdf";
    fs::path stray = path;
    // The suffix goes behind the full name, giving "killed.kdf.saving"; this is the name a save
    // uses for its unfinished file.
    stray += ".saving";
    ASSERT_TRUE(doc->OnSaveDocument(path.string()));
    const auto saved = Bytes(path);
    const std::vector<std::uint8_t> half(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(saved.size() / 2));

    // The open reads the design whole and takes the half-written file away.
    WriteBytes(stray, half);
    // Half a file would be refused if it were read, so a good result shows that the design came
    // from the .kdf and not from the stray.
    auto back = Open(path);
    ASSERT_NE(back, nullptr) << (ui.Boxes().empty() ? "" : ui.Boxes().back().text);
    EXPECT_EQ(back->Network()->GetDevices().size(), doc->Network()->GetDevices().size());
    EXPECT_FALSE(fs::exists(stray)) << "the open leaves no stray";
    EXPECT_EQ(Bytes(path), saved);

    // A save writes over it and leaves only the design and its backup.
    WriteBytes(stray, half);
    ASSERT_TRUE(back->OnSaveDocument(path.string()));
    EXPECT_FALSE(fs::exists(stray)) << "the save leaves no stray";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"killed.bak", "killed.kdf"}));
    EXPECT_NE(Open(path), nullptr) << "the design saved over the stray reads whole";

    // A file another writer still has open is no stray: the open leaves it.
    {
        // Holding the file open for writing plays the part of a save still going on. The block
        // ends the file's life, and with it the hold on the stray.
        platform::DiskFile writing(stray.string(), platform::DiskFile::Mode::Write);
        EXPECT_NE(Open(path), nullptr);
        EXPECT_TRUE(fs::exists(stray)) << "a live save's file is not taken from under it";
    }
    // Nobody holds the file now, so the same open that left it alone a moment ago takes it away.
    EXPECT_NE(Open(path), nullptr);
    EXPECT_FALSE(fs::exists(stray));
}

}  // namespace
}  // namespace korvalin
