// Action scripts: a command split at the wrong place, a keyword matched by case, a DELAY that
// does not stop the run, a script that sets itself off again without end, a macro's bytes one
// off, or a digest naming the wrong target all make a show's buttons do the wrong thing.
#include "ControlFixture.h"

#include "document/DocumentWindows.h"
#include "config/cCVSScriptInfo.h"
#include "mapwin/scripts/ActionScript.h"
#include "mapwin/scripts/ActionScriptMacro.h"
#include "model/ByteOrderArchive.h"
#include "online/DeviceMessageTypes.h"
#include "values/LawTable.h"
#include "values/Links.h"
#include "values/PresetStores.h"

#include <functional>
#include <map>

namespace korvalin::test {
namespace {

/// A global preset that writes its recalls into the host's log.
struct LoggedPreset : DesignPreset {
    LoggedPreset(std::string presetName, std::vector<std::string>& log) : log(log) { name = std::move(presetName); }
    const platform::RuntimeClass& GetRuntimeClass() const override { return cCVSScriptInfo::Class(); }
    void Serialize(platform::Archive&) override {}
    void DeviceAdded(CDEVDeviceInstance&) override {}
    void Store() override {}
    void Recall() override
    {
        log.push_back("recall " + name);
        if (onRecall)
            onRecall();
    }
    void DiscardImage() override {}
    std::int64_t DataSizeFor(const CDEVDeviceInstance&) const override { return 0; }
    std::vector<std::string>& log;
    std::function<void()> onRecall;
};

struct ScriptHost : mapwin::ActionScriptHost {
    ObjectRegistry* Registry() override { return registry; }
    DesignPreset* FindPreset(const std::string& name) override
    {
        const auto it = presets.find(name);
        return it != presets.end() ? it->second.get() : nullptr;
    }
    std::int32_t UserLevel() const override { return level; }
    void ShowPage(const std::string& typeName, std::int32_t number) override
    {
        log.push_back("show " + typeName + " " + std::to_string(number));
    }
    // The user's level below is 2: a preset with recallLevel 10 may be recalled, one with 1 may
    // not.
    LoggedPreset& AddPreset(const std::string& name, std::int32_t recallLevel = 10)
    {
        // The assignment yields the map's own slot, so the returned reference stays valid until
        // the same name is added again, which destroys the earlier preset.
        auto& preset = presets[name] = std::make_unique<LoggedPreset>(name, log);
        preset->recallLevel = recallLevel;
        return *preset;
    }

    ObjectRegistry* registry = nullptr;
    std::map<std::string, std::unique_ptr<LoggedPreset>> presets;
    std::int32_t level = 2;
    std::vector<std::string> log;
};

/// The names of a placed macro: stores and control-panel pages by number.
struct PlacedMacroNames : mapwin::MacroScriptNames {
    std::optional<std::string> PresetStoreName(std::int32_t n) override
    {
        return n == 1 ? std::optional<std::string>("Scenes") : std::nullopt;
    }
    std::optional<std::pair<std::int32_t, std::string>> ControlPanelPage(std::int32_t n) override
    {
        return n == 0 ? std::optional(std::pair<std::int32_t, std::string>(4, "Control Panel")) : std::nullopt;
    }
};

/// The macro compile's numbering: links and preset states by their first use, strings from 7.
struct MacroNumbers : mapwin::ActionScriptMacroBuilder {
    std::uint16_t AddString(const std::string& text) override
    {
        // The text is added before its id is computed, so the first one gets 6 + 1 = 7.
        strings.push_back(text);
        return static_cast<std::uint16_t>(6 + strings.size());
    }
    std::int32_t IndexOfLink(CLNKAssociation& link) override { return IndexOf(links, &link); }
    std::int32_t IndexOfPresetStore(cLocalPreset& state) override { return IndexOf(states, &state); }
    template <class T>
    static std::int32_t IndexOf(std::vector<T*>& list, T* object)
    {
        // Objects are told apart by address: the first use appends and fixes the index, a later
        // use finds the same one.
        const auto it = std::find(list.begin(), list.end(), object);
        if (it != list.end())
            return static_cast<std::int32_t>(it - list.begin());
        list.push_back(object);
        return static_cast<std::int32_t>(list.size() - 1);
    }
    std::vector<std::string> strings;
    std::vector<CLNKAssociation*> links;
    std::vector<cLocalPreset*> states;
};

// Each test starts with four presets, the store Scenes with the states Day (0) and Night (1), and
// the link Ass0. Run shows what a script does to the host, Macro the bytes it is written as.
class ActionScriptTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        scripts.registry = &registry;
        scripts.AddPreset("A");
        scripts.AddPreset("B");
        scripts.AddPreset("Locked", 1);
        scripts.AddPreset("Open", 10);
        store = new cLocalPresetStore(Identity("Scenes"));
        registry.Register(store, &storeHolder);
        for (const char* state : {"Day", "Night"})
            store->states.AddTail(new cLocalPreset(state));
        store->storeId = 3;
        link = MakeLink();
        ASSERT_NE(link, nullptr);
        // The scripts spell this name out, so a link named otherwise must stop the test here.
        ASSERT_EQ(link->GetName(), "Ass0");
    }

    /// A link over two two-state values of the device.
    CLNKAssociation* MakeLink()
    {
        // Values already in a link group are passed over, and the size check keeps the first two
        // matches while the loop goes on over the rest.
        std::vector<CCOMManagedAES24Link*> pair;
        for (CCOMManagedAES24Link* v : network->GetValues())
            if (auto* d = dynamic_cast<CCOMManagedDiscrete*>(v); d && v->GetDevice() == device && d->stateCount == 2 &&
                                                                 pair.size() < 2 && !v->GetLinkGroup())
                pair.push_back(v);
        // Null here, or when no law fits the pair, makes the assertion in SetUp fail.
        if (pair.size() < 2)
            return nullptr;
        const std::vector<LawDefinition*> laws = GetDesignLawTable().FindApplicable(pair, false);
        Identity name;
        return laws.empty() ? nullptr : laws.front()->CreateLinkFromLaw(name, pair, true, &registry);
    }

    // Returns the host's log followed by the text of each message box the script opened. The boxes
    // come last whatever the order of events: PRESET Nobody;PRESET A gives the recall of A first
    // and the box for Nobody after it.
    std::vector<std::string> Run(const std::string& script)
    {
        scripts.log.clear();
        // The box list is not cleared between runs, so the count taken here marks where this
        // script's own boxes begin.
        const std::size_t boxes = ui.Boxes().size();
        mapwin::RunActionScript(script, scripts);
        for (std::size_t i = boxes; i < ui.Boxes().size(); ++i)
            scripts.log.push_back("box " + ui.Boxes()[i].text);
        return scripts.log;
    }

    // Writes the script in macro form and returns the bytes. With asStringIds a text that is not
    // empty goes to numbers and its 16-bit id into the stream; otherwise the text itself is
    // written behind its length.
    std::vector<std::uint8_t> Macro(const std::string& script, bool asStringIds)
    {
        platform::MemFile file;
        {
            ByteOrderArchive out(file, platform::Archive::Mode::Store);
            // With the swap on, numbers go out high byte first: a length of 8 becomes 0, 8.
            out.SetSwap(true);
            mapwin::WriteActionScriptToMacro(script, out, numbers, scripts, asStringIds);
            // Closing writes out what the archive still buffers, so it must come before the file's
            // data is read.
            out.Close();
        }
        return file.Data();
    }

    ScriptHost scripts;
    // Lives as long as the test, so indexes and string ids carry on from one Macro call to the
    // next.
    MacroNumbers numbers;
    Possessor storeHolder{&registry};
    cLocalPresetStore* store = nullptr;
    CLNKAssociation* link = nullptr;
};

TEST_F(ActionScriptTest, ScriptsRunTheirCommandsInOrderUntilADelay)
{
    using Log = std::vector<std::string>;
    // The boxes are listed last because Run appends them after the recalls. A DELAY ends the run,
    // so PRESET B after it is not recalled within the call. A command without an argument or with
    // an unknown keyword is passed over and the next still runs, and a page number that is no
    // number counts as 0.
    const struct {
        const char* script;
        Log log;
    } cases[] = {
        {"PRESET A", {"recall A"}},
        {"PRESET A;PRESET A", {"recall A", "recall A"}},
        {"preset A;Preset B", {"recall A", "recall B"}},
        {"PRESET A; PRESET B", {"recall A"}},  // the second command begins with a blank
        {"PRESET A;DELAY 5;PRESET B", {"recall A"}},
        {"DELAY;PRESET B", {}},
        {"PRESET   A  ", {"recall A"}},
        {"", {}},
        {"PRESET A;", {"recall A"}},
        {"PRESET;PRESET ;FOO A;;PRESET B", {"recall B"}},
        {"MAP 3 Map Window", {"show Map Window 3"}},
        {"MAP x Control Panel", {"show Control Panel 0"}},
        {"PRESET Nobody;PRESET A", {"recall A", "box Preset 'Nobody' not found"}},
        {"PRESET Locked;PRESET Open", {"recall Open", "box You do not have access to preset 'Locked'."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.script), c.log) << '"' << c.script << '"';
}

TEST_F(ActionScriptTest, AParameterPresetCommandRecallsTheNamedStateAndTellsTheDevices)
{
    host.sent.clear();
    Run("PPRESET Scenes Night");
    EXPECT_EQ(store->current, 1);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].Type(), kMsgPresetRecall);
    // Two 16-bit numbers, high byte first: the store's id 3 and the state's index 1.
    EXPECT_EQ(std::vector<std::uint8_t>(host.sent[0].Payload().begin(), host.sent[0].Payload().begin() + 4),
              (std::vector<std::uint8_t>{0, 3, 0, 1}));

    // A state the store does not have leaves nothing current: nothing is recalled or sent.
    host.sent.clear();
    Run("PPRESET Scenes Dusk");
    // 2 is the number of states, one past the last index.
    EXPECT_EQ(store->current, 2);
    EXPECT_TRUE(host.sent.empty());
    Run("PPRESET Nowhere Day");
    EXPECT_EQ(store->current, 2);
}

TEST_F(ActionScriptTest, AParameterPresetCommandFindsANumberedStoreByTheNameItShows)
{
    // The stores the program makes are numbered and named "Local:" and their number.
    const Identity identity = cLocalPresetStore::MakeUniqueIdentity(registry);
    ASSERT_TRUE(identity.HasNumber());
    ASSERT_EQ(identity.GetName(), "Local:" + std::to_string(static_cast<std::int32_t>(identity.GetNumber())));
    auto* numbered = static_cast<cLocalPresetStore*>(registry.Register(new cLocalPresetStore(identity), &storeHolder));
    for (const char* state : {"Day", "Night"})
        numbered->states.AddTail(new cLocalPreset(state));
    numbered->storeId = 4;
    Run("PPRESET " + identity.GetName() + " Night");
    EXPECT_EQ(numbered->current, 1);
    // Names that nearly match must not find the store, neither by a shared beginning nor by
    // reading the number loosely. Day is index 0, so a wrong match would move current away from 1.
    for (const std::string& near : {identity.GetName() + "0", identity.GetName() + "x", std::string("Local:")}) {
        Run("PPRESET " + near + " Day");
        EXPECT_EQ(numbered->current, 1) << near;
    }
}

TEST_F(ActionScriptTest, ALinkCommandSwitchesTheLinkTellsItsHoldersAndTheDevices)
{
    struct Watcher : Possessor {
        using Possessor::Possessor;
        bool OnNotify(Possession*, PossessionNotice& notice) override
        {
            if (notice.kind == kNoticeValueChanged)
                states.push_back(static_cast<PossessionValueNotice&>(notice).value);
            return true;
        }
        std::vector<std::int32_t> states;
    } watcher(&registry);
    // The lookup makes watcher a holder of the link, which is how notices reach it; the Release at
    // the end undoes this while watcher still exists.
    registry.Lookup(link->GetIdentity(), &watcher);
    ASSERT_TRUE(link->IsEnabled());
    host.sent.clear();

    Run("LINK Ass0");
    EXPECT_FALSE(link->IsEnabled());
    EXPECT_EQ(watcher.states, std::vector<std::int32_t>{0});
    EXPECT_EQ(host.sent.size(), 1u);

    // Two switches in one script report 1 and then 0, which the list shows although the final
    // state is unchanged.
    Run("LINK Ass0;link Ass0");  // twice: as it was
    EXPECT_FALSE(link->IsEnabled());
    EXPECT_EQ(watcher.states, (std::vector<std::int32_t>{0, 1, 0}));
    registry.Release(link, &watcher);
}

TEST_F(ActionScriptTest, AScriptSetOffByItsOwnEffectsDoesNotRunAgain)
{
    // A recalled preset that reaches a control running a script that recalls the preset: the
    // loop that would never end.
    LoggedPreset& a = *scripts.presets["A"];
    // Starts as true so that false afterwards proves both that the hook ran and that the inner run
    // was refused.
    bool nestedRan = true;
    a.onRecall = [&] { nestedRan = mapwin::RunActionScript("PRESET A", scripts); };
    EXPECT_EQ(Run("PRESET A"), std::vector<std::string>{"recall A"});
    EXPECT_FALSE(nestedRan);
    // Without the hook the same script must run again, so the guard has to be lifted when the
    // outer run ends.
    a.onRecall = nullptr;
    EXPECT_EQ(Run("PRESET A"), std::vector<std::string>{"recall A"});  // the next press runs
}

TEST_F(ActionScriptTest, AScriptHoldsAtMost128Commands)
{
    // One command plus 129 more make 130, two above the limit; the surplus is dropped and the
    // first 128 still run.
    std::string script = "PRESET A";
    for (int i = 1; i < 130; ++i)
        script += ";PRESET A";
    EXPECT_EQ(mapwin::SplitActionScript(script).size(), mapwin::kMaxActionCommands);
    EXPECT_EQ(Run(script).size(), 128u);
}

TEST_F(ActionScriptTest, TheDigestNamesTheOneTargetOfAScript)
{
    // Targets are counted after lookup: an unknown link or preset counts for nothing, as do MAP
    // and DELAY, and two found targets give kSeveral with no name. For PPRESET the argument is the
    // state's index: Night is 1, and Dusk, which Scenes lacks, gives the state count 2.
    const struct {
        const char* script;
        std::int32_t kind;
        std::string target;
        std::int32_t argument;
    } cases[] = {
        {"PRESET A", cCVSScriptInfo::kPreset, "A", 0},
        {"PRESET A;PRESET B", cCVSScriptInfo::kSeveral, "", 0},
        {"DELAY 1;PPRESET Scenes Night", cCVSScriptInfo::kParamPreset, "Scenes", 1},
        {"PPRESET Scenes Dusk", cCVSScriptInfo::kParamPreset, "Scenes", 2},
        {"LINK Ass0", cCVSScriptInfo::kLink, "Ass0", 0},
        {"LINK Ass0;PPRESET Scenes Day", cCVSScriptInfo::kSeveral, "", 0},
        {"MAP 1 Map Window;LINK Nowhere;PRESET Nobody", cCVSScriptInfo::kNone, "", 0},
    };
    for (const auto& c : cases) {
        cCVSScriptInfo info;
        mapwin::ParseActionScriptInfo(info, c.script, scripts);
        EXPECT_EQ(info.kind, c.kind) << c.script;
        EXPECT_EQ(info.target.GetName(), c.target) << c.script;
        EXPECT_EQ(info.argument, c.argument) << c.script;
    }
    cCVSScriptInfo preset;
    mapwin::ParseActionScriptInfo(preset, "PRESET A", scripts);
    EXPECT_TRUE(preset.target.IsNameOnly());
    cCVSScriptInfo linked;
    mapwin::ParseActionScriptInfo(linked, "LINK Ass0", scripts);
    EXPECT_TRUE(linked.target.IsEqual(link->GetIdentity()));
}

TEST_F(ActionScriptTest, TheMacroFormNumbersTargetsAndSeparatesCommandsByOneByte)
{
    using Bytes = std::vector<std::uint8_t>;
    // PRESET writes nothing, so three commands are the two separators alone.
    EXPECT_EQ(Macro("PRESET A;PRESET B;PRESET C", false), (Bytes{';', ';'}));
    // "LINK 0" and "PPRESET 0 0" (the macro's first state) as counted texts of even length,
    // NUL and pad; MAP an empty text.
    EXPECT_EQ(Macro("LINK Ass0;PPRESET Scenes Night;MAP 1 Map Window", false),
              (Bytes{0, 8, 'L', 'I', 'N', 'K', ' ', '0', 0, 0, ';',                             //
                     0, 12, 'P', 'P', 'R', 'E', 'S', 'E', 'T', ' ', '0', ' ', '0', 0, ';',  //
                     0, 2, 0, 0}));
    // As string ids; an unknown target and an empty argument write nothing, DELAY an empty text.
    EXPECT_EQ(Macro("LINK Ass0;LINK Nowhere;PPRESET;DELAY 2", true), (Bytes{0, 7, ';', ';', ';', 0, 2, 0, 0}));
    // The earlier calls wrote their texts directly, so LINK 0 is the one string added; the empty
    // text of DELAY goes out as a counted text of length 2 and gets no id.
    EXPECT_EQ(numbers.strings, std::vector<std::string>{"LINK 0"});
}

TEST_F(ActionScriptTest, TheMacroFormAsOneTextKeepsTheCommandsInTheirPlaces)
{
    // A drop-down list's entry keeps its script as one string: the same commands, joined.
    const std::pair<const char*, const char*> cases[] = {
        {"LINK Ass0", "LINK 0"},
        {"PPRESET Scenes Night;LINK Ass0", "PPRESET 0 0;LINK 0"},
        {"PRESET A;MAP 1 Map Window;LINK Nowhere;PPRESET", ";;;"},
        {"", ""},
    };
    for (const auto& [script, macro] : cases)
        EXPECT_EQ(mapwin::ActionScriptMacroText(script, numbers, scripts), macro) << script;
}

TEST_F(ActionScriptTest, ACountedTextIsPaddedToAnEvenLength)
{
    // The length counts text, NUL and pad: 9 + 1 = 10 is even already, 10 + 1 = 11 is padded to
    // 12, and an empty text takes 0 + 1 + 1 = 2.
    for (const auto& [text, length] : {std::pair<std::string, int>{"123456789", 10}, {"1234567890", 12}, {"", 2}}) {
        platform::MemFile file;
        ByteOrderArchive out(file, platform::Archive::Mode::Store);
        out.SetSwap(true);
        mapwin::WriteCountedText(out, text);
        out.Close();
        const std::vector<std::uint8_t> bytes = file.Data();
        ASSERT_EQ(bytes.size(), 2u + length) << text;
        EXPECT_EQ(bytes[1], length);
        EXPECT_TRUE(std::all_of(bytes.begin() + 2 + static_cast<long>(text.size()), bytes.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
}

TEST_F(ActionScriptTest, AMacroScriptComesBackInTheNameForm)
{
    // A number found in names becomes the name it stands for; an unknown one is dropped with the
    // rest of its arguments, so PPRESET 0 3 keeps just the keyword and its blank. LINK is resolved
    // through the store names as well, hence LINK Scenes. Commands that carry no numbered target
    // come back unchanged.
    PlacedMacroNames names;
    const std::pair<const char*, const char*> cases[] = {
        {"PPRESET 1 Flat", "PPRESET Scenes Flat"},
        {"PPRESET 0 3", "PPRESET "},
        {"LINK 1", "LINK Scenes"},
        {"MAP 0", "MAP 4 Control Panel"},
        {"PPRESET 7 1;LINK 9;MAP 2", "PPRESET ;LINK ;MAP "},
        {"DELAY 5;PRESET Show;WHAT ever", "DELAY 5;PRESET Show;WHAT ever"},
    };
    for (const auto& [macro, named] : cases)
        EXPECT_EQ(mapwin::RewriteActionScriptFromMacro(macro, names), named);
}

}  // namespace
}  // namespace korvalin::test
