// Feeds arbitrary bytes as a whole design file (network, devices, configurations with their
// layouts, users, presets), read into a fresh document over the shipped default library:
// reading ends with an error the user is told, or gives a design that can be stored again and
// closed; never a crash, a read out of bounds, a leak or an allocation the file's size cannot
// explain.
#include "cfgedit/ConfigEditorClasses.h"
#include "classlib/LoadClassLibrary.h"
#include "document/DocClasses.h"
#include "document/KorvalinDoc.h"
#include "model/ModelClasses.h"
#include "network/NetworkClasses.h"
#include "platform/File.h"
#include "platform/RecordingUiServices.h"
#include "tests/cfgedit/DesignFileRoundTrip.h"
#include "values/LawTable.h"
#include "values/ValueClasses.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace korvalin;

struct Program {
    Program()
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        RegisterConfigurationEditorClasses();
        RegisterDocClasses();
        laws.BuildLawTable();
        loaded = LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}});
        library.CompleteLoad();
    }
    platform::RecordingUiServices ui;
    LawTable laws;
    PRSInfo library;
    bool loaded = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Program program;
    if (!program.loaded)
        return 0;
    program.ui.Clear();
    test::ReadStoreAndClose(program.library, std::vector<std::uint8_t>(data, data + size));
    return 0;
}
