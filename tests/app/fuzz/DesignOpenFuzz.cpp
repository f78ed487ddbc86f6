// Feeds arbitrary bytes to the designer as a design file the user opens: read through the
// document as File > Open reads it (every class the program registers, map pages and their
// controls, control panels, the network check after the read and the login of a secured
// design), then saved again as File > Save writes it, then every map page and control panel
// drawn as its window draws it and every configuration layout as a configuration window shows
// it (which also checks its resources), then closed. Open either refuses the file with a
// message or gives a design that saves, draws and closes; never a crash, a read out of bounds,
// an overflow in the drawing arithmetic on stored numbers, a leak, a hang or an allocation the
// file's size cannot explain.
#include "app/DesignerApp.h"
#include "document/KorvalinDoc.h"
#include "document/User.h"
#include "model/UndoHistory.h"
#include "platform/RecordingUiServices.h"
#include "tests/support/DrawDesign.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace korvalin;

/// Answers a secured design's login once with its first user and no password, then cancels,
/// so that the check of a login runs without the fuzzer waiting on a user.
struct OneLoginAttempt : LoginPrompt {
    bool asked = false;
    bool Ask(const std::vector<std::string>& names, std::string& name, std::string& password) override
    {
        if (std::exchange(asked, true))
            return false;
        name = names.empty() ? std::string() : names.front();
        password.clear();
        return true;
    }
};

struct Program {
    Program()
        : folder(fs::temp_directory_path() / ("korvalin-design-open-" + std::to_string(::getpid()))),
          throttle([](std::chrono::milliseconds) {})
    {
        // The program's undo history is made on first use and lives to the exit; made before the
        // designer, it goes after it, as it does where the designer lives in main().
        UndoHistory::Instance();
        fs::create_directories(folder);
        // The designer's own state (recent files, window places) stays in the fuzzer's folder.
        ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
        platform::SetUi(&ui);
        app = std::make_unique<CAPPDesignerApp>((folder / "Korvalin.INI").string());
        app->SetProgramDirectory(KORVALIN_BINARY_DIR "/bin");
        app->SetLoginPrompt(&login);
        app->SetLoginThrottle(&throttle);
        loaded = app->LoadClassLibrary();
        if (loaded) {
            app->CompleteClassLibrary();
            app->NewDocument();
        }
    }
    ~Program()
    {
        app.reset();
        platform::SetUi(nullptr);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    platform::RecordingUiServices ui;
    OneLoginAttempt login;
    LoginThrottle throttle;
    std::unique_ptr<CAPPDesignerApp> app;
    bool loaded = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Program program;
    if (!program.loaded)
        std::abort();  // no class library beside the program: nothing would be tested
    program.ui.Clear();
    program.login.asked = false;
    const fs::path path = program.folder / "Design.kdf";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CAPPDesignerApp& app = *program.app;
    if (app.OpenDocumentFile(path.string())) {
        app.OnFileSave();
        testing::DrawMapPages(app.Document());
        testing::DrawConfigurationLayouts(app.Document());
        app.OnFileClose();
    }
    return 0;
}
