#pragma once

#include "panel/LcdBus.h"
#include "panel/PanelData.h"
#include "panel/PanelDisplay.h"
#include "panel/PanelText.h"
#include "panel/firmware/BricksGame.h"
#include "panel/firmware/PanelEncoder.h"
#include "panel/firmware/PanelKey.h"
#include "panel/firmware/ParameterTables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace korvalin::panel {

/// @brief What the firmware asks of its host: the six keys and the encoder counts.
class FirmwareHost {
public:
    virtual ~FirmwareHost() = default;
    /// 1 while key `slot` is held.
    virtual int KeyState(int slot) = 0;
    /// The encoder counts since the last call; taking them resets them.
    virtual std::int32_t TakeEncoderDelta() = 0;
};

/// @brief The remote panel's own user-interface code: one page at a time on the LCD, six keys
/// and the encoder adjusting the parameter table, driven by `FirmwareTick` on its host's clock.
/// Single-threaded: the host calls every entry point on one thread.
class PanelFirmware {
public:
    static constexpr int kSlots = 6;
    static constexpr int kEncoderSlot = 20;
    static constexpr int kLoadFailed = 12;
    static constexpr std::uint32_t kReservedPages = 0xF000;
    static constexpr std::uint32_t kTimeoutMs = 2500;
    static constexpr std::uint32_t kRepeatMs = 60;
    static constexpr int kMemoryPages = 1000;
    static constexpr std::uint32_t kSecondTextSource = 0xFFFF0000;

    /// `data` must outlive the firmware.
    PanelFirmware(FirmwareHost& host, LcdBus& bus, const PanelData& data);
    ~PanelFirmware();
    PanelFirmware(const PanelFirmware&) = delete;
    PanelFirmware& operator=(const PanelFirmware&) = delete;

    void FirmwareTick(std::uint32_t now, bool first);

    int LoadPage(std::span<const std::uint8_t> image);
    void GoToPage(std::uint32_t n);
    bool ReturnToPage(std::uint32_t n);
    void SavePageMemory(std::uint32_t n);
    void RestorePageMemory(std::uint32_t n);
    void KeyUsed(int slot);
    void StartTimeout() { deadline_ = now_ + kTimeoutMs; }
    void CancelTimeout() { deadline_ = 0; }
    bool TimeoutPending() const { return deadline_ != 0; }
    void ExpireAll() { ExpireAllBut(-1); }
    void ExpireAllBut(int slot);
    void SetActive(int slot, bool on);
    /// Asks the network to recall a preset: nothing is sent from here; the last number is kept.
    void PresetRecall(std::uint32_t number)
    {
        lastPreset_ = number;
        ++presetRecalls_;
    }
    void UpdateScreen();
    void RedrawAll();
    void SetRedrawAll() { redrawAll_ = true; }
    void ClearRedrawAll() { redrawAll_ = false; }
    bool RedrawAllPending() const { return redrawAll_; }

    /// Draws the value of parameter `p` as text at (x, y); right-aligned means its last column
    /// is x. A value without text draws nothing.
    void DrawValue(int x, int y, std::uint32_t p, bool rightAligned, int clipX);
    /// Draws option `index` of the list at `offset`, "???" when there is none.
    void DrawOption(int x, int y, int index, std::uint32_t offset, bool rightAligned, int clipX);
    /// The text a key or encoder shows for its value: formatted, or its option's text.
    bool ValueText(std::uint32_t p, bool asOption, std::uint32_t offset, char* out, std::size_t size) const;

    // Password pages and the game.
    void OpenPasswordPage(int length, std::string_view password, std::uint32_t target, std::uint32_t preset);
    void StartGame();
    void ChangeLetter(int d);
    BricksGame& Game() { return game_; }

    struct PasswordEntry {
        int length = 0;
        int cursor = 0;
        std::uint32_t target = 0;
        std::uint32_t preset = 0;
        std::array<char, 8> entered{};
        std::array<char, 8> expected{};
    };
    PasswordEntry& Password() { return password_; }

    PanelDisplay& Display() { return display_; }
    ParameterTables& Tables() { return tables_; }
    const ParameterTables& Tables() const { return tables_; }
    PanelKey& Key(int slot) { return *keys_[slot]; }
    PanelEncoder& Encoder() { return encoder_; }
    std::uint32_t Now() const { return now_; }
    std::uint32_t CurrentPage() const { return currentPage_; }
    std::uint32_t LastPresetRecalled() const { return lastPreset_; }
    int PresetRecalls() const { return presetRecalls_; }
    int KeyMode(int slot) const { return modes_[slot]; }
    void SetKeyMode(int slot, int mode) { modes_[slot] = static_cast<std::uint8_t>(mode); }
    /// First column right of the title and value line (0 when the page has neither).
    int HeaderRight() const;
    bool HasTitleOrValue() const { return !title_.Empty() || valueX_ != 255; }

private:
    void Start();
    PanelKey* CreateKey(int kind, int slot);
    void DestroyKey(int slot);
    void FillEmptySlots();
    void DrawHeader();
    void DrawBoxedText(int x, int y, std::string_view text);

    FirmwareHost& host_;
    const PanelData& data_;
    PanelDisplay display_;
    ParameterTables tables_;
    PanelEncoder encoder_;
    BricksGame game_;

    // The key pool: six blocks, each large enough for any kind, filled with 0x55 when taken.
    static constexpr std::size_t kBlockSize = 192;
    struct alignas(std::max_align_t) Block {
        unsigned char bytes[kBlockSize];
        bool inUse = false;
    };
    std::array<Block, kSlots> pool_{};
    std::array<PanelKey*, kSlots> keys_{};
    std::array<std::uint8_t, kSlots> modes_{};
    std::array<std::uint8_t, kSlots> lastSeen_{};

    // Page header.
    int titleX_ = 255, titleY_ = 0;
    PanelText title_;
    int valueX_ = 255, valueY_ = 0;
    std::uint32_t valueSource_ = kSecondTextSource;
    bool frame_ = false;
    PanelText secondText_;
    bool hasBitmap_ = false;
    std::array<std::uint8_t, 1024> bitmap_{};

    std::uint32_t now_ = 0;
    std::uint32_t nextRepeat_ = 0;
    std::uint32_t deadline_ = 0;
    bool redrawAll_ = false;
    bool startPending_ = false;
    std::uint32_t currentPage_ = 0;
    std::array<std::array<std::uint8_t, 7>, kMemoryPages> memory_{};
    PasswordEntry password_;
    std::uint32_t lastPreset_ = 0;
    int presetRecalls_ = 0;

    friend class PanelKey;
};

}  // namespace korvalin::panel
