#pragma once

// The arithmetic and choices of the configuration window that need no window: the height of
// the control row, the sub-menu a right click shows, the metering level, the positions of a
// z-order step, the name check of new pins and the reading of a coefficient file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin::cfgwin {

/// The processing-objects pane keeps this many pixels below the control row...
inline constexpr int kObjectsPaneReserve = 60;
/// ...and the control row never drops below this.
inline constexpr int kMinControlRow = 30;

/// The control row's height after the window's client area became `clientHeight` high: it
/// shrinks (down to 30) so that 60 pixels stay below it, and grows back to the form's height
/// once there is room. 0 (the row is not laid out yet) stays 0.
int ControlRowHeight(int formHeight, int rowHeight, int clientHeight);

/// The sub-menus of the layout view's context menu, by position.
enum ContextMenu : int {
    kMenuObject = 0,
    kMenuPredef = 1,
    kMenuFixed = 2,
    kMenuNet = 3,
    kMenuNothing = 4,
    kMenuMultipleObjects = 5,
    kMenuMultipleNets = 6,
    kMenuMixed = 7,
    kMenuGraphics = 8,
};

/// What lies under a right click, after the selection took it in.
struct ContextHit {
    /// Kind of the element under the pointer; none when there is no element.
    std::optional<int> elementKind;
    bool wire = false;
    int selectedElements = 0;
    int selectedWires = 0;
};
/// The sub-menu for the hit. A bare label or another element without a processing object gets
/// the "Graphics" menu, whose entries need no box.
ContextMenu ChooseContextMenu(const ContextHit& hit);

/// The level cursor index of a probe's law position: clamped to 0 to 100, in steps of 10
/// rounded half up, so 0 to 10.
int LevelIndex(double position);

/// The 4 bytes of a probe point message: the wire's tag, most significant byte first.
std::vector<std::uint8_t> ProbePayload(std::uint32_t tag);

/// The status line over a layout: "Handle = 0x%08X" with the network handle of the processing
/// object under the pointer, "Handle = Undefined" for one without a handle (-1), empty when the
/// pointer is over no processing object.
std::string HandleStatusText(std::optional<std::int32_t> handle);

/// The z-order commands.
enum class ZOrder { ToBack, BackOne, ToFront, ForwardOne };
/// The new 1-based position of an element at 1-based `position` among `count` elements.
int ZOrderTarget(ZOrder order, int position, int count);

/// Why a new pin name is refused, or none when it may be used. `taken` tells whether a port
/// block of the layout already has a pin of exactly that name.
std::optional<std::string> PinNameProblem(const std::string& name, bool taken);

/// What reading a coefficient file gave.
struct CoefficientImport {
    /// The coefficients to store: `count` of them, zero beyond what the file held, scaled
    /// into -1 to 1 when the file's largest magnitude was above 1.
    std::vector<float> values;
    /// Every number read, also those beyond the object's room.
    std::size_t numbersRead = 0;
    /// The scale applied in dB (20 log10 of the factor); none when nothing was scaled.
    std::optional<double> scaledDb;
    /// The warnings to show, in order.
    std::vector<std::string> warnings;
};
/// Reads the numbers of a coefficient file: separated by white space in a DAT file, by commas
/// (and white space) otherwise, up to the first that cannot be read or is not finite.
CoefficientImport ReadCoefficients(std::string_view text, bool datFile, std::size_t count);
/// A ".dat" file (any case) is read as a DAT file.
bool IsDatFile(const std::string& path);

}  // namespace korvalin::cfgwin
