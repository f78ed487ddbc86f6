#pragma once

// What a build-time tool that writes a design needs before its first device: the designer's
// messages recorded (a tool has no one to show them to, and a message ends it as a failure), a
// profile of its own beside the output so that no user's settings shape the design, removed
// when the tool ends, and a new design over the program folder's class library.

#include "app/DesignerApp.h"
#include "platform/RecordingUiServices.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace korvalin::tools {

class DesignToolSession {
public:
    /// The session of a tool run as `<tool> <program folder> <output file>`, its new design
    /// started; null after the usage line or the failure, with the tool's exit status in `status`.
    static std::unique_ptr<DesignToolSession> Start(const char* tool, int argc, char** argv, int& status)
    {
        if (argc != 3) {
            std::fprintf(stderr, "usage: %s <program folder> <output file>\n", argv[0]);
            status = 2;
            return nullptr;
        }
        auto session = std::make_unique<DesignToolSession>(tool, argv[1], argv[2]);
        if (!session->StartDesign()) {
            status = 1;
            return nullptr;
        }
        status = 0;
        return session;
    }

    /// `tool` names the program in its failure lines.
    DesignToolSession(const char* tool, const std::filesystem::path& programFolder, const std::filesystem::path& output)
        : tool_(tool),
          programFolder_(programFolder),
          output_(output),
          profile_(output.parent_path() / (".make-" + output.filename().string() + ".INI"))
    {
        platform::SetUi(&ui_);
        std::error_code ec;
        std::filesystem::create_directories(output.parent_path(), ec);
        std::filesystem::remove(profile_, ec);
        app_.emplace(profile_.string());
        app_->SetProgramDirectory(programFolder.string());
    }
    ~DesignToolSession()
    {
        app_.reset();
        std::error_code ignored;
        std::filesystem::remove(profile_, ignored);
        platform::SetUi(nullptr);
    }
    DesignToolSession(const DesignToolSession&) = delete;
    DesignToolSession& operator=(const DesignToolSession&) = delete;

    CAPPDesignerApp& App() { return *app_; }
    const std::filesystem::path& Output() const { return output_; }
    /// The first message the designer gave, if any.
    std::optional<std::string> FirstMessage() const
    {
        if (ui_.Boxes().empty())
            return std::nullopt;
        return ui_.Boxes().front().text;
    }
    /// Writes the failure and gives the tool's exit status for it.
    int Fail(const std::string& text) const
    {
        std::fprintf(stderr, "%s: %s\n", tool_, text.c_str());
        return 1;
    }

private:
    /// Reads the class library and opens a new design; false (with the reason written) when the
    /// program folder holds no library.
    bool StartDesign()
    {
        if (!app_->LoadClassLibrary()) {
            Fail("cannot read the class library in " + programFolder_.string());
            return false;
        }
        app_->CompleteClassLibrary();
        app_->NewDocument();
        return true;
    }

    const char* tool_;
    std::filesystem::path programFolder_;
    std::filesystem::path output_;
    std::filesystem::path profile_;
    platform::RecordingUiServices ui_;
    std::optional<CAPPDesignerApp> app_;
};

}  // namespace korvalin::tools
