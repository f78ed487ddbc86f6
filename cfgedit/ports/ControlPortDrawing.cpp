// Drawing the control-port view: the blocks with their ports, labels and assignments.
#include "cfgedit/ports/ControlPortView.h"

#include "gfx/DeviceContext.h"

#include <algorithm>

namespace korvalin::ports {

// ---------------------------------------------------------------- drawing

namespace {

/// A short mark of what the assignment does, drawn on its picture.
const char* MarkOf(std::int32_t type)
{
    // A type without a mark of its own is still drawn, as a question mark.
    switch (type) {
    case PortDirect: return "D";
    case PortToggle: return "T";
    case PortAnalog: return "A";
    case PortStepUp: return "+";
    case PortStepDown: return "-";
    case PortLed: return "L";
    case PortOptionButton: return "O";
    case PortPreset: return "P";
    case PortOptionAnalog: return "OA";
    case PortParameterPreset: return "PP";
    case PortCommandSeries: return "S";
    case PortLedInverted: return "IL";
    case PortInvertedDirect: return "ID";
    default: return "?";
    }
}

void DrawPortPicture(gfx::DeviceContext& dc, const gfx::Rect& picture)
{
    dc.FillSolidRect(picture, gfx::Rgb(64, 64, 64));
    dc.SelectPen(gfx::Pen::Solid(gfx::Rgb(160, 160, 160)));
    dc.SelectBrush(gfx::Brush::Solid(gfx::kBlack));
    const int cx = (picture.left + picture.right) / 2, cy = picture.top + kPortHeight / 2;
    dc.Ellipse({cx - 6, cy - 6, cx + 6, cy + 6});
}

void DrawItemPicture(gfx::DeviceContext& dc, const gfx::Rect& picture, const cCCPPortItem& item)
{
    const bool output = item.PortKind == cCCPPortItem::kOutput;
    // The fill is one pixel smaller on each side, so the dark port picture drawn before it stays
    // visible as a border. Red marks an output, green an input.
    dc.FillSolidRect(picture.Inflate(-1, -1), output ? gfx::Rgb(200, 40, 40) : gfx::Rgb(40, 160, 60));
    gfx::Rect text = picture;
    dc.SetTextColour(gfx::kWhite);
    dc.DrawText(MarkOf(item.Type), text, gfx::kDtCenter | gfx::kDtVCenter | gfx::kDtSingleLine);
}

}  // namespace

// Paints from back to front: for each block its edge and name, then the empty ports with their
// labels, then the assignments over them and last the drag mark. An assignment drawn before its
// port would be covered by the port's picture.
void cCCPView::OnDraw(gfx::DeviceContext& dc)
{
    // At least 2000 by 2000 is blackened, so that a window larger than the content shows no
    // unpainted strip within that area.
    dc.FillSolidRect({0, 0, std::max(content_.cx, 2000), std::max(content_.cy, 2000)}, gfx::kBlack);
    dc.SelectFont(gfx::LogFont::FromPoints("MS Sans Serif", 8));
    dc.SetTextColour(gfx::kWhite);
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    gfx::Rect caption{5, 5, 85, 25};
    dc.DrawText("Configuration: ", caption, gfx::kDtLeft | gfx::kDtVCenter | gfx::kDtSingleLine);
    if (blocks_.empty()) {
        gfx::Rect none{0, 0, 200, 100};
        dc.DrawText("No Contact ClosurePorts", none, gfx::kDtCenter | gfx::kDtVCenter | gfx::kDtSingleLine);
        return;
    }
    for (const cCCPPortBlock& block : blocks_) {
        gfx::Rect edge = block.rect;
        dc.DrawEdge(edge, gfx::kEdgeBump, gfx::kBfRect);
        dc.SetTextColour(gfx::kWhite);
        gfx::Rect name{block.rect.left, block.rect.top + 5, block.rect.right, block.rect.top + 25};
        dc.DrawText(block.name, name, gfx::kDtCenter | gfx::kDtVCenter | gfx::kDtSingleLine);
        gfx::Rect inputs{block.rect.left + 3, block.rect.top + kPortHeight + 5, block.rect.left + 45,
                         block.rect.top + kPortHeight + 25};
        // The row labels have the 42 pixels left of the first port: a smaller face keeps
        // "Outputs" whole where the system's sans serif is wider than the one the layout knew.
        dc.SelectFont(gfx::LogFont::FromPoints("MS Sans Serif", 7));
        if (block.inputs > 0)
            dc.DrawText("Inputs", inputs, gfx::kDtLeft | gfx::kDtVCenter | gfx::kDtSingleLine);
        if (block.outputs > 0) {
            // The offset is the distance between the two port rows as cCCPPortBlock lays them out:
            // inputs start 25 below the block's top, outputs 45 plus kPortHeight below it, which
            // is kPortHeight + 20 apart.
            gfx::Rect outputs = inputs.Offset(0, kPortHeight + 20);
            dc.DrawText("Outputs", outputs, gfx::kDtLeft | gfx::kDtVCenter | gfx::kDtSingleLine);
        }
        // Back to the larger face for the port labels here and for the next block's name.
        dc.SelectFont(gfx::LogFont::FromPoints("MS Sans Serif", 8));
        for (const cCCPPort& port : block.ports) {
            // A port's rectangle also holds 20 pixels of label space under the picture, so the
            // picture is only its upper kPortHeight part.
            const gfx::Rect picture{port.rect.left, port.rect.top, port.rect.right, port.rect.top + kPortHeight};
            DrawPortPicture(dc, picture);
            gfx::Rect label{port.rect.left - 5, picture.bottom + 5, port.rect.right + 5, picture.bottom + 25};
            dc.SetTextColour(gfx::kWhite);
            dc.DrawText(port.label, label, gfx::kDtCenter | gfx::kDtSingleLine);
        }
        for (const cCCPPortItem* item : block.items) {
            // An item whose port this block does not have is not drawn. The check must stay ahead
            // of the indexing below, which has no bounds check of its own.
            if (item->Port < 0 || item->Port >= static_cast<int>(block.ports.size()))
                continue;
            const gfx::Rect& port = block.ports[static_cast<std::size_t>(item->Port)].rect;
            DrawItemPicture(dc, {port.left, port.top, port.right, port.top + kPortHeight}, *item);
            // The hatching covers the whole port, label space included, and lies over the mark,
            // which stays readable between the lines.
            if (!item->Active)
                dc.FillRect(port, gfx::Brush::Hatched(gfx::HatchStyle::DiagCross, gfx::kBlack));
            // Two nested one-pixel frames just outside the port make a line two pixels thick.
            if (item->Selected) {
                dc.FrameRect(port.Inflate(1, 1), gfx::Brush::Solid(gfx::kWhite));
                dc.FrameRect(port.Inflate(2, 2), gfx::Brush::Solid(gfx::kWhite));
            }
        }
        // The block is recognised by its address, so trackedBlock_ has to point at an element of
        // blocks_ itself, not at a copy. The yellow frames lie 2 and 1 pixels outside the port,
        // exactly over the white selection frames, and so replace them on a selected port.
        if (dragging_ && tracked_ && trackedBlock_ == &block && dragOver_ >= 0) {
            const gfx::Rect over = block.ports[static_cast<std::size_t>(dragOver_)].rect.Inflate(2, 2);
            dc.FrameRect(over, gfx::Brush::Solid(gfx::Rgb(255, 255, 0)));
            dc.FrameRect(over.Inflate(-1, -1), gfx::Brush::Solid(gfx::Rgb(255, 255, 0)));
        }
    }
}

}  // namespace korvalin::ports
