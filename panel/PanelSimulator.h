#pragma once

#include "panel/LcdBus.h"
#include "panel/LcdControllerModel.h"
#include "panel/PanelData.h"
#include "panel/PanelFace.h"
#include "panel/PreviewRenderer.h"
#include "panel/firmware/PanelFirmware.h"

#include "platform/Threading.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace korvalin::panel {

/// Keyboard keys the simulator answers (the host maps its own key codes to these).
enum class SimulatorKey { Up, Down, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Other };

/// @brief What a text or icon preview puts on a page drawing: the top-left `width` x `height`
/// pixels of `bitmap`, stretched to twice that at (x, y); its 0 bits are the dark pixels that
/// darken the drawing (an AND), its 1 bits leave the drawing alone.
struct PreviewBlit {
    PreviewBitmap bitmap{};
    int x = 0, y = 0;
    int width = 0, height = 0;
};

/// @brief The colours of the simulated LCD, as green levels (red and blue are 0).
struct LcdColours {
    int light = 0;
    int dark = 0;
    bool operator==(const LcdColours&) const = default;
};

/// @brief Runs the panel's firmware on a thread of its own and hosts it: page images and tables
/// handed over by the page designer, key and knob input from the face, the LCD image the
/// controller model writes, and the text and icon previews. No window here: a host paints from
/// `LcdImage`, `Colours` and `KnobOutline` and forwards its mouse and keys.
///
/// Threads: the firmware runs only on the simulator's thread, each pass under the simulator's
/// mutex. Key states and encoder counts are atomics; the LCD image is copied out under the
/// mutex, so a frame is never torn. `onFrame` is called on the firmware thread when the LCD
/// changed (at most every 50 ms); the host posts it on to its user-interface thread.
class PanelSimulator : private FirmwareHost, private LcdPixelSink {
public:
    using Clock = std::function<std::uint32_t()>;
    static constexpr std::uint32_t kRepaintMs = 50;
    static constexpr double kCountsPerRadian = 15.0;

    /// `clock` gives milliseconds; the system's steady clock when empty.
    explicit PanelSimulator(Clock clock = {});
    ~PanelSimulator();
    PanelSimulator(const PanelSimulator&) = delete;
    PanelSimulator& operator=(const PanelSimulator&) = delete;

    // Set-up, on the user-interface thread.
    /// Stops a running simulation (calling `onEnd` so its owner lets go), resets backlight and
    /// contrast, removes every page image and clears the LCD and preview images.
    void Start();
    void AddImage(std::span<const std::uint8_t> image);
    void SetParameterBlock(Bytes block) { data_.parameterBlock = std::move(block); }
    void SetTypeBlock(Bytes block) { data_.typeBlock = std::move(block); }
    void SetOptionBlock(Bytes block) { data_.optionBlock = std::move(block); }
    /// Parameter numbers in "PB" of the panel's backlight and contrast values; -1 for none.
    void SetBacklightParameter(std::int64_t p) { backlightParameter_ = p; }
    void SetContrastParameter(std::int64_t p) { contrastParameter_ = p; }
    void StartThread();
    void Stop();
    bool Running() const { return running_; }

    std::function<void()> onFrame;       ///< the LCD changed: repaint it (firmware thread)
    std::function<void(int)> onInvalidate;  ///< region 0..7 changed look (user-interface thread)
    std::function<void()> onEnd;         ///< the end button was clicked, or a new start ends this one

    /// One pass of the firmware thread: lock, repaint pacing, one firmware tick. The thread
    /// repeats it; tests call it directly on their own clock.
    void RunPass();

    // Input, on the user-interface thread.
    void MouseDown(int x, int y);
    void MouseDoubleClick(int x, int y) { MouseDown(x, y); }
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    void KeyDown(SimulatorKey key);
    void KeyUp(SimulatorKey key);

    // What the host paints.
    /// The LCD: 64 rows of 16 bytes, top row first, bit 7 the leftmost pixel, 1 = light.
    PreviewBitmap LcdImage() const;
    LcdColours Colours();
    static LcdColours ColoursFor(int backlight, int contrast);
    /// The knob's ten notches as a closed line of 31 points (x, y).
    std::vector<std::pair<int, int>> KnobOutline() const;
    /// The region held by the mouse or the keyboard, -1 when none.
    int CapturedRegion() const { return capture_ ? captured_ : -1; }
    double KnobAngle() const { return knobAngle_; }

    // Firmware services (firmware thread), public for tests of the host side.
    int KeyState(int slot) override;
    std::int32_t TakeEncoderDelta() override;
    void SetLcdPixel(int x, int y, bool dark) override;

    // Previews, on the user-interface thread; they work whether or not a simulation runs.
    /// Width and height in designer units (twice LCD pixels).
    PreviewSize MeasureTextPreview(std::string_view text, bool framed);
    /// What to draw for a text in a rectangle of the page drawing (two units per LCD pixel).
    PreviewBlit TextPreview(const FaceRect& rect, std::string_view text, bool framed);
    PreviewBlit IconPreview(const FaceRect& rect, int icon);

    /// Runs `work` with the firmware under the simulator's lock (tests and the host's reads).
    template <class F>
    auto WithFirmware(F&& work)
    {
        std::lock_guard lock(mutex_);
        return work(firmware_.get());
    }

private:
    void Invalidate(int region);
    void ThreadMain();

    Clock clock_;
    mutable std::mutex mutex_;
    PanelData data_;
    std::unique_ptr<LcdControllerModel> controller_;
    std::unique_ptr<PanelFirmware> firmware_;
    std::thread thread_;
    platform::Event stopEvent_;
    std::atomic<bool> running_{false};
    bool firstPass_ = true;
    std::uint32_t nextRepaint_ = 0;

    PreviewBitmap lcd_{};
    bool lcdChanged_ = false;
    PreviewBitmap preview_{};
    PreviewRenderer previewRenderer_;

    /// Per key: bit 0 held; kKeyTapped a press the firmware has not read yet, so a tap that
    /// ends between two of its passes still reaches it.
    static constexpr std::uint32_t kKeyTapped = 0x100;
    std::array<std::atomic<std::uint32_t>, 6> keyStates_{};
    std::atomic<std::int32_t> encoderCounts_{0};

    bool capture_ = false;
    int captured_ = -1;
    int lastX_ = 0, lastY_ = 0;
    double knobAngle_ = 0;
    double lastCount_ = 0;

    std::uint8_t backlight_ = 255;
    std::uint8_t contrast_ = 128;
    std::int64_t backlightParameter_ = -1;
    std::int64_t contrastParameter_ = -1;
};

}  // namespace korvalin::panel
