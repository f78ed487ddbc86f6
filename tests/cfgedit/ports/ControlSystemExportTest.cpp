// The control-system exports: the include file and code list of a small set of controls
// against an expected pair, the codes settled from a page, the status texts, and files written
// only where the user chose, through a temporary name.
#include "../../controls/ControlFixture.h"

#include "cfgedit/ports/ControlSystemExport.h"
#include "controls/cCVSComboBox.h"
#include "controls/cCVSSpinButton.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/MapViewClasses.h"
#include "uikit/CommonDialogs.h"

#include <fstream>
#include <sstream>

namespace korvalin::test {
namespace {

namespace fs = std::filesystem;
using ports::ExportedControl;
using ports::ExportKind;

// Reads in binary mode so that the "\r\n" line ends the exports write reach the comparison
// unchanged on a platform that would translate them. A file that cannot be opened reads as an
// empty string, so a missing expected file shows up as a mismatch against non-empty text.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A fresh folder of its own in the build folder.
struct Folder {
    // Removes what an interrupted run left under the same name before creating the folder, since
    // one test counts the entries it finds there. The destructor deletes the whole tree, so each
    // test needs a name of its own.
    explicit Folder(const std::string& name) : path(fs::path(KORVALIN_BINARY_DIR) / "ports-files" / name)
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// The arguments follow the member order of ExportedControl, which is initialised as an aggregate
// here. The defaults suit a control without states: empty lists, the up direction and -1 for no
// handler.
ExportedControl Coded(std::int32_t kind, std::string name, std::int32_t code, std::vector<std::string> texts = {},
                      std::vector<std::int32_t> codes = {}, bool up = true, std::int32_t handler = -1)
{
    return {kind, std::move(name), code, std::move(texts), std::move(codes), up, handler};
}

/// One control of every kind the exports name, codes as the settling leaves them.
std::vector<ExportedControl> EveryKind()
{
    std::vector<ExportedControl> controls;
    // The codes are written as if already settled: the fader and the first combo box both start at
    // 1, and the rest run on to 10, the second state of "Stage/Mode". A control added here needs
    // the next codes, a new highest code in the test below and new expected files.
    controls.push_back(Coded(mapwin::kMapFader, "Stage/Gain 1", 1, {}, {}, true, -1));
    controls.push_back(Coded(mapwin::kMapComboBox, "Stage/Source", 1, {"Mic", "Line"}, {1, 2}, true, -1));
    controls.push_back(Coded(mapwin::kMapSwitch, "Stage/Mute", 3, {}, {}, true, -1));
    controls.push_back(Coded(mapwin::kMapPresetButton, "Show", 4, {}, {}, true, -1));
    // Two spin buttons on one name form a pair. They differ in code and in the up flag, and share
    // handler 5, which is the code of the first of them.
    controls.push_back(Coded(mapwin::kMapSpinButton, "Stage/Gain 1", 5, {}, {}, true, 5));
    controls.push_back(Coded(mapwin::kMapSpinButton, "Stage/Gain 1", 6, {}, {}, false, 5));
    // The preset bar has no code of its own, hence -1; its codes 7 and 8 belong to its two states.
    controls.push_back(Coded(mapwin::kMapParamPresetBar, "Scenes", -1, {"Day", "Night"}, {7, 8}, true, -1));
    controls.push_back(Coded(mapwin::kMapComboBox, "Stage/Mode", 9, {"A", "B"}, {9, 10}, true, -1));
    return controls;
}

TEST(ControlSystemTextTest, FilesOfEveryKindOfControlAreTheExpectedPair)
{
    const fs::path expected = KORVALIN_SOURCE_DIR "/tests/cfgedit/ports/expected";
    // The last argument is the highest code in use, here the 10 of the last combo state. The
    // comparison is exact, so a changed space or line end in the export fails too.
    EXPECT_EQ(ports::ControlSystemText(EveryKind(), ExportKind::Axcess, 10), ReadFile(expected / "kvfunc.axi"));
    EXPECT_EQ(ports::ControlSystemText(EveryKind(), ExportKind::CodeList, 10), ReadFile(expected / "serial.txt"));
}

TEST(ControlSystemTextTest, AnEmptyPageGivesTheFrameOfTheIncludeFileAndAnEmptyList)
{
    // The code list has no frame around its entries, so without controls it is exactly empty,
    // unlike the include file checked next.
    EXPECT_EQ(ports::ControlSystemText({}, ExportKind::CodeList, 1), "");
    const std::string text = ports::ControlSystemText({}, ExportKind::Axcess, 1);
    // The parts are looked for one by one, so their order and what stands between them stay
    // unchecked. NUM_AMX_CONTROLS shows the 1 passed in, and MAX_SPINS is 1 even though NUM_SPINS
    // is 0.
    for (const char* part : {"NUM_AMX_CONTROLS = 1 (* maximum AMX controls on panel *)\r\n", "NUM_SPINS = 0\r\n",
                             "MAX_SPINS = 1\r\n",
                             "DEFINE_CALL 'RUN KORVALIN'\r\n{\r\n    CALL 'HOUSEKEEPING'\r\n}\r\n",
                             "DEFINE_CALL 'INIT KORVALIN'\r\n{\r\n}\r\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // With no combo box or preset bar there are no codes to exclude one another, and the section
    // is left out entirely.
    EXPECT_EQ(text.find("DEFINE_MUTUALLY_EXCLUSIVE"), std::string::npos);
    // Every line of the box is 61 characters.
    std::istringstream lines(text);
    std::string line;
    int boxLines = 0;
    // getline removes the "\n" but leaves the "\r", so a box line of 61 characters arrives with a
    // size of 62.
    while (std::getline(lines, line))
        if (line.rfind("(*", 0) == 0 && line.size() == 62 && line.back() == '\r')
            ++boxLines;
    EXPECT_EQ(boxLines, 10);
}

TEST(ControlSystemTextTest, StatusTextsNameTheCodesOfTheControlUnderTheMouse)
{
    struct Case {
        ExportedControl control;
        const char* text;
    };
    // A code of -1 reads as "unknown", both for a control and for a single state. Controls with
    // states list each as 'name':code followed by a space and no line break, and a kind without
    // codes, such as the text object, gives an empty text.
    const Case cases[] = {
        {Coded(mapwin::kMapMeter, "", 12), "Level code : 12\r\n"},
        {Coded(mapwin::kMapRotary, "", -1), "Level code : unknown\r\n"},
        {Coded(mapwin::kMapComboBox, "", 1, {"Mic", "Line"}, {4, -1}), "Channel codes : 'Mic':4 'Line':unknown "},
        {Coded(mapwin::kMapSwitch, "", 3), "Channel code : 3"},  // no line break after a number
        {Coded(mapwin::kMapSwitch, "", -1), "Channel code : unknown\r\n"},
        {Coded(mapwin::kMapPresetButton, "", 9), "Channel code : 9"},
        {Coded(mapwin::kMapSpinButton, "", 5, {}, {}, true), "Up has channel code : 5\r\n"},
        {Coded(mapwin::kMapSpinButton, "", 6, {}, {}, false), "Down has channel code : 6\r\n"},
        {Coded(mapwin::kMapSpinButton, "", -1, {}, {}, false), "Channel code : unknown\r\n"},
        {Coded(mapwin::kMapParamPresetBar, "", -1, {"Day"}, {7}), "Channel codes : 'Day':7 "},
        {Coded(mapwin::kMapTextObject, "", 3), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ports::ControlCodeStatusText(c.control), c.text) << c.text;
}

class ControlSystemPageTest : public ControlFixture {};

TEST_F(ControlSystemPageTest, CodesAreSettledInPageOrderAndKeptByTheControlsAndValues)
{
    // The controls are placed in the order in which the results are expected, because a code is
    // settled against those taken before it.
    auto* fader = Place<TestFader>(level, {0, 0, 20, 100});
    auto* first = Place<TestSwitch>(mute, {30, 0, 60, 20});
    auto* second = Place<TestSwitch>(mute, {30, 30, 60, 50});
    auto* up = Place<controls::cCVSSpinButton>(level, {70, 0, 90, 20});
    auto* down = Place<controls::cCVSSpinButton>(level, {70, 30, 90, 50});
    Place<TestFader>(nullptr, {100, 0, 120, 100});  // bound to nothing: left out
    // A negative increment is what makes this the down button of the pair; the export reports it
    // with up set to false.
    down->increment = -1.0;
    Show();
    level->SetReservedWord(4);
    mute->SetReservedWord(3);  // both switches claim 3: the second takes the lowest free code
    // Both spin buttons are bound to the fader's value, whose reserved word holds the fader's
    // code, so each keeps its own code in spare. Here -1 asks for a code, and 200 is a claim that
    // is free and is kept.
    up->spare = -1;
    down->spare = 200;

    std::int32_t highest = 0;
    const std::vector<ExportedControl> controls = ports::CollectExportedControls(*page, highest);
    ASSERT_EQ(controls.size(), 5u);
    struct Expected {
        std::int32_t kind, code;
    };
    // Traced in page order: the fader keeps 4, the first switch keeps 3, the second finds 3 taken
    // and gets 1, the up button has none and gets 2, and the down button keeps 200.
    const Expected expected[] = {{mapwin::kMapFader, 4}, {mapwin::kMapSwitch, 3}, {mapwin::kMapSwitch, 1},
                                 {mapwin::kMapSpinButton, 2}, {mapwin::kMapSpinButton, 200}};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(controls[i].kind, expected[i].kind) << i;
        EXPECT_EQ(controls[i].code, expected[i].code) << i;
    }
    // The highest code counts claimed codes as well as handed out ones, so it is 200 although five
    // controls are exported.
    EXPECT_EQ(highest, 200);
    EXPECT_EQ(controls[0].name, level->GetDescription());
    // The pair of spin buttons on one value share the first one's handler number.
    EXPECT_TRUE(controls[3].up);
    EXPECT_FALSE(controls[4].up);
    // The handler number is the settled code of the first button of the pair, so both carry 2 and
    // not the 200 of the second.
    EXPECT_EQ(controls[3].handler, 2);
    EXPECT_EQ(controls[4].handler, 2);
    // Settling writes the new code back into the control, replacing the -1 set above, so that a
    // later look at the control finds it.
    EXPECT_EQ(up->spare, 2);
    EXPECT_EQ(mute->GetReservedWord(), 1);  // the value keeps what its last control settled
    (void)fader, (void)first, (void)second;

    // The status text reads the codes as they stand.
    std::optional<ExportedControl> described = ports::DescribeControl(*up);
    // DescribeControl may give nothing, so this has to stop the test before the value is
    // dereferenced.
    ASSERT_TRUE(described);
    EXPECT_EQ(ports::ControlCodeStatusText(*described), "Up has channel code : 2\r\n");
}

TEST_F(ControlSystemPageTest, AComboGetsACodePerStateAndItsOwnCodeIsItsFirstOptions)
{
    auto* combo = Place<controls::cCVSComboBox>(mute, {0, 0, 80, 20});
    // Two state names mean two codes, which the empty reserved list below leaves to be settled
    // from 1 upwards.
    combo->stateNames = {"Open", "Muted"};
    Show();
    mute->SetReservedList({});
    // A leftover word that must not survive: the combo box takes its own code from its first
    // state, so 77 becomes 1 in the result and does not raise the highest code above 2.
    mute->SetReservedWord(77);
    std::int32_t highest = 0;
    const std::vector<ExportedControl> controls = ports::CollectExportedControls(*page, highest);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].texts, (std::vector<std::string>{"Open", "Muted"}));
    EXPECT_EQ(controls[0].codes, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(controls[0].code, 1);
    EXPECT_EQ(mute->GetReservedList(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(highest, 2);
}

TEST(ControlSystemFileTest, ANameThatLeavesTheFolderIsRefusedAndNothingIsWritten)
{
    Folder folder("refused");
    // The files go into an inner folder so that a name with ".." would land in the fixture's own
    // folder, where the checks below can see it and the destructor removes it.
    fs::create_directories(folder.path / "inner");
    struct Case {
        const char* name;
        ports::WriteResult result;
    };
    // Just a plain file name is accepted. The first case is the one that writes, which is why
    // kvfunc.axi is expected in the inner folder and not one level up, where "../kvfunc.axi" would
    // have put it.
    const Case cases[] = {
        {"kvfunc.axi", ports::WriteResult::Written}, {"", ports::WriteResult::Refused},
        {".", ports::WriteResult::Refused},          {"..", ports::WriteResult::Refused},
        {"../kvfunc.axi", ports::WriteResult::Refused}, {"sub/kvfunc.axi", ports::WriteResult::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ports::WriteFileInFolder(folder.path / "inner", c.name, "x"), c.result) << c.name;
    // A full path is refused for containing "..", even though the folder it leads to exists and
    // could be written.
    EXPECT_EQ(ports::WriteChosenFile(folder.path / "inner" / ".." / "escaped.axi", "x"), ports::WriteResult::Refused);
    EXPECT_FALSE(fs::exists(folder.path / "escaped.axi"));
    EXPECT_FALSE(fs::exists(folder.path / "kvfunc.axi"));
    EXPECT_EQ(ReadFile(folder.path / "inner" / "kvfunc.axi"), "x");
}

TEST(ControlSystemFileTest, TheFileIsReplacedThroughATemporaryName)
{
    Folder folder("replace");
    const fs::path target = folder.path / "serial.txt";
    { std::ofstream(target) << "old"; }
    // A second name of the old file sees it unchanged: the new text went to a new file that
    // was renamed over the name, not into the old file.
    fs::create_hard_link(target, folder.path / "kept.txt");
    // Writing into the old file would change kept.txt as well, since a hard link names the same
    // file. The two reads that follow tell replacement and overwriting apart.
    EXPECT_EQ(ports::WriteChosenFile(target, "new"), ports::WriteResult::Written);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ReadFile(folder.path / "kept.txt"), "old");
    // A file that cannot take the name (a folder stands there) leaves no temporary behind.
    fs::create_directories(folder.path / "taken" / "inside");
    // The folder has something in it, so a file cannot be renamed over it. This failure comes
    // after the temporary file was written, which makes it the case where one could be left
    // behind.
    EXPECT_EQ(ports::WriteChosenFile(folder.path / "taken", "new"), ports::WriteResult::Failed);
    // The three entries are serial.txt, kept.txt and taken. The iterator does not descend into
    // folders, so "inside" is not counted, and a fourth entry would be a leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 3);
}

TEST_F(ControlSystemPageTest, TheExportAsksWhereAndSaysWhenItCannotWrite)
{
    RegisterMapViewClasses();
    // The device owns the data set; amx is a borrowed pointer to it, valid as long as the device
    // keeps it.
    device->AmxDataSet = std::make_unique<mapwin::CCVSDataSet>();
    auto* amx = static_cast<mapwin::CCVSDataSet*>(device->AmxDataSet.get());
    // Handed over to the container below and not deleted here.
    auto* switchControl = new TestSwitch;
    switchControl->AssignIdentity(mute->GetIdentity());
    amx->Container().AddItem(switchControl, {});
    amx->Container().AttachView(&view);
    // Without a code of its own, the switch gets the lowest free one, which is the 1 expected in
    // the written file.
    mute->SetReservedWord(-1);

    Folder folder("export");
    uikit::ScriptedCommonDialogs dialogs;
    uikit::SetCommonDialogs(&dialogs);
    // One answer for each export below, in call order: the user cancels, chooses a file in an
    // existing folder, then names a folder that does not exist. An added export call needs its
    // answer here.
    dialogs.files = {std::nullopt, (folder.path / "serial.txt").string(), (folder.path / "none" / "kvfunc.axi").string()};
    EXPECT_FALSE(ports::ExportControlSystemFile(*device, ExportKind::CodeList));  // cancelled
    EXPECT_TRUE(ports::ExportControlSystemFile(*device, ExportKind::CodeList));
    EXPECT_EQ(ReadFile(folder.path / "serial.txt"),
              "(* '" + mute->GetDescription() + "' has channel code :- 1 *)\r\n");
    // Neither the cancelled export nor the successful one shows a message; the single box counted
    // below therefore belongs to the failed write.
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_FALSE(ports::ExportControlSystemFile(*device, ExportKind::Axcess));  // no such folder
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "Could not open file.");
    ASSERT_EQ(dialogs.fileRequests.size(), 3u);
    // The cancelled request is recorded too, so index 1 is the written code list and index 2 the
    // include file. The kind of export decides the proposed name, the extension and the filter.
    EXPECT_EQ(dialogs.fileRequests[2].initialPath, "kvfunc.axi");
    EXPECT_EQ(dialogs.fileRequests[2].defaultExtension, "axi");
    EXPECT_EQ(dialogs.fileRequests[1].filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
    // The dialogs object is local, so the shared pointer to it has to be cleared before it goes
    // out of scope.
    uikit::SetCommonDialogs(nullptr);
    // The view was attached by hand above and is detached by hand, so that neither it nor the
    // container keeps a link to the other when they are destroyed.
    amx->Container().DetachView(&view);
}

}  // namespace
}  // namespace korvalin::test
