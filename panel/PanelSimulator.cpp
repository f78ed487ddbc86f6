/*
 * Runs the panel firmware on a background thread and connects it to the mouse, the keyboard and
 * the painter. Start clears the old run, AddImage adds pages, StartThread builds the firmware and
 * launches the loop, and Stop joins it. The mutex guards the firmware and the LCD image, while key
 * states and encoder counts cross between threads as atomics, so input handlers need not wait for
 * a pass.
 */
#include "panel/PanelSimulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace korvalin::panel {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Between passes the thread gives the processor back for a moment; the firmware's own times
// (60 ms repeat, 20 ms game steps) are far coarser.
constexpr auto kIdle = std::chrono::milliseconds(1);

// A steady clock, so changing the system time disturbs neither the firmware nor the repaint
// interval.
std::uint32_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

/// Bearing of (dx, dy) clockwise from twelve o'clock; 0 within a pixel of the centre.
double Bearing(int dx, int dy)
{
    if (dx * dx + dy * dy < 1)
        return 0;
    // The arguments are swapped and y negated because window y grows downwards: (0, -10) gives 0
    // and (10, 0) gives a quarter turn.
    return std::atan2(double(dx), double(-dy));
}

}  // namespace

PanelSimulator::PanelSimulator(Clock clock) : clock_(clock ? std::move(clock) : Clock(SteadyMilliseconds))
{
    lcd_.fill(0xFF);
}

PanelSimulator::~PanelSimulator()
{
    // The thread uses this object's members, so it has to be joined before they are destroyed.
    Stop();
}

void PanelSimulator::Start()
{
    // A run still in progress is announced through onEnd and then stopped, so the thread is gone
    // before the state below is reset.
    if (running_) {
        if (onEnd)
            onEnd();
        Stop();
    }
    // Negative means no parameter is bound, in which case Colours keeps the values set here.
    backlightParameter_ = contrastParameter_ = -1;
    backlight_ = 255;
    contrast_ = 128;
    {
        // A new simulation starts the firmware afresh on the new pages.
        std::lock_guard lock(mutex_);
        firmware_.reset();
        controller_.reset();
        data_ = PanelData{};
        lcd_.fill(0xFF);
        lcdChanged_ = false;
    }
    preview_.fill(0);
}

void PanelSimulator::AddImage(std::span<const std::uint8_t> image)
{
    // Writes data_ without the lock, so pages have to be added while the thread is not running.
    data_.pages.emplace_back(image.begin(), image.end());
}

void PanelSimulator::StartThread()
{
    if (running_)
        return;
    {
        std::lock_guard lock(mutex_);
        controller_ = std::make_unique<LcdControllerModel>(static_cast<LcdPixelSink&>(*this));
        firmware_ = std::make_unique<PanelFirmware>(static_cast<FirmwareHost&>(*this), *controller_, data_);
        firstPass_ = true;
        // Zero lets the first pass report a frame without waiting for the interval.
        nextRepaint_ = 0;
    }
    for (auto& k : keyStates_)
        k = 0;
    encoderCounts_ = 0;
    // Stop leaves the event set, and running_ has to be true before the thread starts or its loop
    // would end at once.
    stopEvent_.Reset();
    running_ = true;
    thread_ = platform::StartThread([this] { ThreadMain(); }, platform::ThreadPriority::BelowNormal);
}

// Clears the flag before waking the thread, so that it sees the flag on waking. The join comes
// before the lock because RunPass takes the same mutex and would otherwise deadlock. Must not be
// called from onFrame, which runs on the thread being joined. A second call does no harm.
void PanelSimulator::Stop()
{
    running_ = false;
    stopEvent_.Set();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    // The firmware was given a reference to the controller, so it goes first.
    firmware_.reset();
    controller_.reset();
}

void PanelSimulator::ThreadMain()
{
    while (running_) {
        RunPass();
        stopEvent_.Wait(kIdle);
    }
}

void PanelSimulator::RunPass()
{
    bool frame = false;
    {
        std::lock_guard lock(mutex_);
        if (!firmware_) {
            controller_ = std::make_unique<LcdControllerModel>(static_cast<LcdPixelSink&>(*this));
            firmware_ = std::make_unique<PanelFirmware>(static_cast<FirmwareHost&>(*this), *controller_, data_);
            firstPass_ = true;
        }
        const std::uint32_t now = clock_();
        // Limits onFrame to one call per interval. The check precedes the tick, so what this tick
        // draws is reported by a later pass; until then lcdChanged_ stays set.
        if (now >= nextRepaint_) {
            nextRepaint_ = now + kRepaintMs;
            if (lcdChanged_) {
                lcdChanged_ = false;
                frame = true;
            }
        }
        firmware_->FirmwareTick(now, firstPass_);
        firstPass_ = false;
    }
    // Outside the lock: the host may read the image at once.
    if (frame && onFrame)
        onFrame();
}

int PanelSimulator::KeyState(int slot)
{
    if (slot < 0 || slot >= 6)
        return 0;
    // A press is read as pressed at least once, however soon the key was let go.
    const std::uint32_t state = keyStates_[static_cast<std::size_t>(slot)].fetch_and(~kKeyTapped);
    // A press and release between two reads leaves just the tapped bit: this read gives 1, the
    // next 0.
    return (state & (1u | kKeyTapped)) != 0 ? 1 : 0;
}

std::int32_t PanelSimulator::TakeEncoderDelta()
{
    // Reads and clears in one step, so counts stored by the mouse handler in between are not lost.
    return encoderCounts_.exchange(0);
}

void PanelSimulator::SetLcdPixel(int x, int y, bool dark)
{
    // Called by the controller model during a tick, with the simulator's lock held.
    if (x < 0 || x > 127 || y < 0 || y > 63)
        return;
    // Sixteen bytes a row, bit 7 leftmost: x = 10, y = 2 is byte 33, mask 0x20.
    std::uint8_t& b = lcd_[static_cast<std::size_t>(y * 16 + x / 8)];
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
    b = dark ? (b & ~mask) : (b | mask);
    lcdChanged_ = true;
}

PreviewBitmap PanelSimulator::LcdImage() const
{
    std::lock_guard lock(mutex_);
    return lcd_;
}

LcdColours PanelSimulator::ColoursFor(int backlight, int contrast)
{
    // Maps backlight 0 to 255 onto 155 to 255. Contrast below 128 dims the light shade, and above
    // it lifts the dark one: at level 255, contrast 64 gives 127 and 0, contrast 191 gives 255 and
    // 125.
    const int level = backlight * 100 / 255 + 155;
    if (contrast < 128)
        return {contrast * level / 128, 0};
    return {level, (contrast - 128) * level / 128};
}

LcdColours PanelSimulator::Colours()
{
    {
        std::lock_guard lock(mutex_);
        // Without firmware the last values read are used again.
        if (firmware_) {
            const ParameterTables& t = firmware_->Tables();
            if (backlightParameter_ >= 0)
                backlight_ = static_cast<std::uint8_t>(t.Value(static_cast<std::uint32_t>(backlightParameter_)));
            // Halving and shifting narrows a byte to 64 to 191, which keeps the contrast away from
            // both extremes.
            if (contrastParameter_ >= 0)
                contrast_ = static_cast<std::uint8_t>(
                    static_cast<std::uint8_t>(t.Value(static_cast<std::uint32_t>(contrastParameter_))) / 2 + 64);
        }
    }
    return ColoursFor(backlight_, contrast_);
}

std::vector<std::pair<int, int>> PanelSimulator::KnobOutline() const
{
    std::vector<std::pair<int, int>> points;
    points.reserve(31);
    auto at = [&](double r, double b) {
        points.emplace_back(static_cast<int>(PanelFace::kKnobCentreX + r * std::sin(b)),
                            static_cast<int>(PanelFace::kKnobCentreY - r * std::cos(b)));
    };
    // Each of ten 36-degree notches has points at 0 and 16 degrees on radius 40 and at 26 degrees
    // on radius 38; with the closing point that makes 31.
    for (int i = 0; i < 10; ++i) {
        const double t = i * kTwoPi / 10 + knobAngle_;
        at(40, t);
        at(40, t + kTwoPi / 22.5);
        at(38, t + kTwoPi / 22.5 + kTwoPi / 36);
    }
    points.push_back(points.front());
    return points;
}

void PanelSimulator::Invalidate(int region)
{
    if (onInvalidate)
        onInvalidate(region);
}

void PanelSimulator::MouseDown(int x, int y)
{
    // The regions do not overlap, so at most one matches.
    for (int r = 0; r < PanelFace::kRegionCount; ++r) {
        if (!PanelFace::kRegions[r].Contains(x, y))
            continue;
        capture_ = true;
        captured_ = r;
        lastX_ = x, lastY_ = y;
        if (r < 6)
            keyStates_[static_cast<std::size_t>(r)] = 1u | kKeyTapped;
        // For the knob the last point is kept relative to its centre, the form MouseMove passes to
        // Bearing.
        if (r == PanelFace::kKnobRegion)
            lastX_ = x - PanelFace::kKnobCentreX, lastY_ = y - PanelFace::kKnobCentreY;
        Invalidate(r);
    }
}

void PanelSimulator::MouseMove(int x, int y)
{
    if (!capture_ || captured_ != PanelFace::kKnobRegion) {
        lastX_ = x, lastY_ = y;
        return;
    }
    const int dx = x - PanelFace::kKnobCentreX, dy = y - PanelFace::kKnobCentreY;
    double d = Bearing(dx, dy) - Bearing(lastX_, lastY_);
    // The bearing jumps at six o'clock: going from 3.1 to -3.1 looks like -6.2 and is corrected to
    // about 0.08, a small clockwise step.
    if (d > std::numbers::pi)
        d -= kTwoPi;
    else if (d < -std::numbers::pi)
        d += kTwoPi;
    knobAngle_ += d;
    const double v = knobAngle_ * kCountsPerRadian;
    const double n = std::trunc(v - lastCount_);
    // Turns of less than one count leave lastCount_ alone, so slow movement adds up until a whole
    // count is reached.
    if (n != 0) {
        lastCount_ = v;
        encoderCounts_ = static_cast<std::int32_t>(n);  // replaces counts not yet taken
    }
    Invalidate(PanelFace::kKnobRegion);
    lastX_ = dx, lastY_ = dy;
}

void PanelSimulator::MouseUp(int x, int y)
{
    if (!capture_)
        return;
    capture_ = false;
    const int r = captured_;
    // Clears the held bit but leaves the tapped bit, so a press the firmware has not read yet
    // survives.
    if (r >= 0 && r < 6)
        keyStates_[static_cast<std::size_t>(r)].fetch_and(~1u);
    // Ends the run only when the button is let go over itself; dragging off cancels it.
    if (r == PanelFace::kEndRegion && PanelFace::kRegions[r].Contains(x, y) && onEnd)
        onEnd();
    Invalidate(r);
}

void PanelSimulator::KeyDown(SimulatorKey key)
{
    switch (key) {
    case SimulatorKey::Up:
    case SimulatorKey::Down: {
        const bool up = key == SimulatorKey::Up;
        encoderCounts_ = up ? 1 : -1;
        knobAngle_ += up ? 0.1 : -0.1;
        Invalidate(PanelFace::kKnobRegion);
        break;
    }
    case SimulatorKey::Other:
        break;
    default: {
        // Any key without its own case is taken as a digit counted from Digit1. It presses the
        // region's top-left corner, which Contains counts as inside.
        const FaceRect& r = PanelFace::kRegions[static_cast<int>(key) - static_cast<int>(SimulatorKey::Digit1)];
        MouseDown(r.left, r.top);
        break;
    }
    }
}

void PanelSimulator::KeyUp(SimulatorKey key)
{
    if (key < SimulatorKey::Digit1 || key > SimulatorKey::Digit6)
        return;
    const FaceRect& r = PanelFace::kRegions[static_cast<int>(key) - static_cast<int>(SimulatorKey::Digit1)];
    MouseUp(r.left, r.top);
}

PreviewSize PanelSimulator::MeasureTextPreview(std::string_view text, bool framed)
{
    preview_.fill(0xFF);
    PreviewSize s = previewRenderer_.RenderTextPreview(text, preview_, framed);
    // Takes the frame's two pixels off each dimension, then doubles to window pixels: a framed 30
    // x 11 gives 56 x 18.
    if (framed)
        s.width -= 2, s.height -= 2;
    return {s.width * 2, s.height * 2};
}

PreviewBlit PanelSimulator::TextPreview(const FaceRect& rect, std::string_view text, bool framed)
{
    PreviewBlit blit;
    blit.bitmap.fill(0xFF);
    const PreviewSize s = previewRenderer_.RenderTextPreview(text, blit.bitmap, framed);
    // Converts the window size to LCD pixels at two to one: a rectangle 60 wide shows at most 29
    // columns. The outer max stops a tiny rectangle giving a negative width.
    blit.width = std::max(0, std::min(s.width, rect.Width() / 2 - 1));
    blit.height = std::max(0, std::min(s.height, rect.Height() / 2));
    // Moves the image out by one LCD pixel, so the frame falls outside the rectangle's edge.
    blit.x = rect.left - (framed ? 2 : 0);
    blit.y = rect.top - (framed ? 2 : 0);
    return blit;
}

PreviewBlit PanelSimulator::IconPreview(const FaceRect& rect, int icon)
{
    PreviewBlit blit;
    blit.bitmap.fill(0xFF);
    const PreviewSize s = previewRenderer_.RenderIconPreview(icon, blit.bitmap);
    // Clipped like the text preview, but with no frame to allow for the position is the
    // rectangle's own corner.
    blit.width = std::max(0, std::min(s.width, rect.Width() / 2 - 1));
    blit.height = std::max(0, std::min(s.height, rect.Height() / 2));
    blit.x = rect.left;
    blit.y = rect.top;
    return blit;
}

}  // namespace korvalin::panel
