#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

/// @brief One document template of the designer: every window kind of a design is a frame and
/// view pair on the one design document; the id also names the menu, keys and icon of the kind.
struct DocTemplate {
    std::uint32_t id = 0;
    const char* frame = "";
    const char* view = "";
    const char* window = "";
    /// False for the project window, which the program registers but never shows.
    bool visible = true;
};

/// @brief The designer's templates in the order they are registered; the first (the map
/// window) carries the design's file type.
class DocTemplateTable {
public:
    static constexpr std::uint32_t kMap = 130;
    static constexpr std::uint32_t kProject = 135;
    static constexpr std::uint32_t kConfiguration = 137;
    static constexpr std::uint32_t kNetwork = 129;
    static constexpr std::uint32_t kPresets = 136;
    static constexpr std::uint32_t kMacroCreation = 131;
    /// The kit list shares its id with the configuration window: templates are told apart
    /// by their place in the table, never by id alone.
    static constexpr std::uint32_t kKitList = 137;
    static constexpr std::uint32_t kControlPorts = 244;
    /// The design file type's document string.
    static constexpr const char* kDesignDocString =
        "Korvalin Designer\nKrvl\nKrvl\nKorvalin System File (*.kdf)\n.KDF\nKorvalin.Document\nKorvalin System File.Document";

    /// Registers the eight templates in order (start-up).
    void RegisterAll();
    const std::vector<DocTemplate>& All() const { return templates_; }
    /// The template at a place of the table (0 to 7), or null.
    const DocTemplate* At(std::size_t index) const { return index < templates_.size() ? &templates_[index] : nullptr; }

private:
    std::vector<DocTemplate> templates_;
};

}  // namespace korvalin
