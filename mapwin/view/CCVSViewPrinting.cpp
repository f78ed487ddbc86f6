// The map view on paper and in a picture file: the page cut into printer pages, the title
// block drawn over the page, and the page exported as a Windows metafile.
#include "mapwin/view/CCVSView.h"

#include "document/KorvalinDoc.h"
#include "gfx/DrawingTools.h"
#include "gfx/Metafile.h"
#include "gfx/WmfRecorder.h"
#include "images/GalleryDialog.h"
#include "images/ManagedImages.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/detail/MapViewState.h"
#include "model/ObjectRegistry.h"
#include "platform/UiServices.h"
#include "uikit/CommonDialogs.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace korvalin::mapwin {

// ------------------------------------------------------------------------------ printing

std::optional<PrintTiling> PrintTiling::For(gfx::Rect extent, gfx::Size printable, gfx::Size dpi)
{
    // Without a printer's size and resolution there is no tile to cut the page into.
    if (printable.cx <= 0 || printable.cy <= 0 || dpi.cx <= 0 || dpi.cy <= 0)
        return std::nullopt;
    // The tiles are measured in page units, a hundredth of an inch on paper each. A printable area
    // of 4800 by 6300 pixels at 600 dpi gives a tile of 800 by 1050 units; the integer division
    // drops any fraction of a unit.
    PrintTiling tiling;
    tiling.tileWidth = printable.cx * 100 / dpi.cx;
    tiling.tileHeight = printable.cy * 100 / dpi.cy;
    // A printable side under a hundredth of an inch rounds down to 0, for example 5 pixels at 600
    // dpi, and would be a divisor of zero just below.
    if (tiling.tileWidth <= 0 || tiling.tileHeight <= 0)
        return std::nullopt;
    // Tiles are laid from the page's origin, so the right and bottom edges count here, not the
    // extent's width and height. With a tile 800 wide, a right edge of 1700 needs 1700 / 800 + 1 =
    // 3 columns. An empty or negative extent still gives one tile, so columns and rows are at
    // least 1.
    tiling.columns = std::max(0, extent.right) / tiling.tileWidth + 1;
    tiling.rows = std::max(0, extent.bottom) / tiling.tileHeight + 1;
    return tiling;
}

// Pages count from 1 and run along a row before going down to the next. With 3 columns and tiles
// of 800 by 1050, page 5 is column 1, row 1, which is the rectangle 800, 1050, 1600, 2100. The
// page is not checked against the number of rows.
gfx::Rect PrintTiling::Tile(int page) const
{
    const int column = (page - 1) % columns;
    const int row = (page - 1) / columns;
    return {tileWidth * column, tileHeight * row, tileWidth * (column + 1), tileHeight * (row + 1)};
}

namespace detail {
// The printer is built on the first call and then shared by the whole program; SetMapPrinter
// replaces it through this same reference.
MapPrinter& InstalledPrinter()
{
    static MapPrinter printer;
    return printer;
}
}  // namespace detail

using detail::InstalledPrinter;

void SetMapPrinter(MapPrinter printer) { InstalledPrinter() = std::move(printer); }

std::optional<PrintTiling> CCVSView::PreparePrinting(gfx::Size printablePixels, gfx::Size dotsPerInch) const
{
    // The caller gets no tiling in two cases: the view has no container, or PrintTiling::For finds
    // no usable tile size.
    if (!container_)
        return std::nullopt;
    gfx::Rect extent;
    container_->GetExtent(extent);
    return PrintTiling::For(extent, printablePixels, dotsPerInch);
}

void CCVSView::PrintPage(gfx::DeviceContext& dc, const PrintTiling& tiling, int page, gfx::Size printablePixels)
{
    PrintTile(dc, tiling, page, printablePixels, [this](gfx::DeviceContext& paper) { OnDraw(paper); });
}

// Maps one tile of the page onto the printable area and lets the callback draw in ordinary page
// coordinates. With a tile 800 units wide on 4800 pixels, each unit covers 6 pixels, and the
// tile's left top corner lands at the paper's origin.
void PrintTile(gfx::DeviceContext& dc, const PrintTiling& tiling, int page, gfx::Size printablePixels,
               const std::function<void(gfx::DeviceContext&)>& draw)
{
    const gfx::Rect tile = tiling.Tile(page);
    gfx::Mapping mapping;
    mapping.windowOrigin = {tile.left, tile.top};
    mapping.windowExtent = {tiling.tileWidth, tiling.tileHeight};
    // At least one pixel each way, so that the mapping never has an empty viewport.
    mapping.viewportExtent = {std::max(1, printablePixels.cx), std::max(1, printablePixels.cy)};
    // The state is saved before the mapping is set, so restoring it brings the caller's mapping
    // back. The printing flag is kept and put back separately, before the restore.
    const int state = dc.SaveState();
    const bool wasPrinting = dc.IsPrinting();
    dc.SetPrinting(true);
    dc.SetMapping(mapping);
    draw(dc);
    dc.SetPrinting(wasPrinting);
    dc.RestoreState(state);
}

void CCVSView::DrawTitleBlock(gfx::DeviceContext& dc) const
{
    // A title block with neither a name nor a number is not looked up at all. A resource that is
    // not a managed metafile fails the cast and is treated like a missing one.
    Identity identity = document_.titleMetafile;
    const auto* metafile = identity.HasName() || identity.HasNumber()
                               ? dynamic_cast<const CCOMManagedMetaFile*>(document_.Registry().Find(identity))
                               : nullptr;
    if (metafile && metafile->HasPicture()) {
        const gfx::Metafile& picture = metafile->Metafile();
        picture.Play(dc, picture.Bounds(), [this](const std::string& text) -> std::optional<std::string> {
            // "|Name|" names a field; two bars alone are an ordinary text.
            if (text.size() <= 2 || text.front() != '|' || text.back() != '|')
                return std::nullopt;
            std::string field = text.substr(1, text.size() - 2);
            // A field name the document does not know is answered like an ordinary text, with no
            // replacement.
            if (!document_.GetTitleBlockField(field))
                return std::nullopt;
            return ExpandTitleTokens(field);
        });
    }
    // The frame does not depend on the picture: it is drawn with or without one, and after it, so
    // it lies on top.
    if (document_.drawFrame) {
        gfx::Rect frame{0, 0, printablePage.cx, printablePage.cy};
        dc.DrawEdge(frame, gfx::kEdgeBump, gfx::kBfRect);
    }
}

std::string CCVSView::ExpandTitleTokens(const std::string& text) const
{
    // The time comes from the view's own clock and is turned into local time, so the date is the
    // user's day and not the UTC one.
    const std::time_t now = std::chrono::system_clock::to_time_t(clock());
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 64> date{};
    std::strftime(date.data(), date.size(), "%B %d, %Y", &local);
    const std::string frameCaption = page_ ? page_->GetTitle(true) : std::string();
    const std::array<std::pair<std::string_view, std::string>, 5> tokens{{
        {"[DATE]", date.data()},
        {"[FILE]", document_.title},
        {"[PATH]", document_.pathName},
        {"[MAP]", frameCaption},
        {"[USER]", document_.currentUserName},
    }};
    // Every token in the text is replaced by its value; a value is put in as it is, so one that
    // holds a token is not expanded again and no value can make the expansion loop.
    std::string out;
    // At each position a matching token is replaced whole, otherwise one character is copied. With
    // the page title "Main", "Map: [MAP]!" becomes "Map: Main!". Near the end of the text compare
    // sees only the characters left, so a cut-off token such as "[MA" is copied as it stands. Case
    // counts: "[map]" is no token.
    for (std::size_t at = 0; at < text.size();) {
        const auto token = std::find_if(tokens.begin(), tokens.end(), [&](const auto& t) {
            return text.compare(at, t.first.size(), t.first) == 0;
        });
        if (token == tokens.end()) {
            out += text[at++];
        } else {
            out += token->second;
            at += token->first.size();
        }
    }
    return out;
}

// Asks for the file first and draws only when the extension is accepted, so a cancelled or refused
// choice costs no recording and writes nothing.
void CCVSView::OnExportMetafile()
{
    if (!container_)
        return;
    uikit::FileDialogRequest request;
    request.open = false;
    request.filter = kMetafileFilter;
    request.defaultExtension = "wmf";
    request.overwritePrompt = true;
    const std::optional<std::string> path = uikit::Common().AskFile(request);
    if (!path)
        return;
    const std::size_t dot = path->rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path->substr(dot + 1);
    if (extension == "emf" || extension == "EMF") {
        platform::Ui().MessageBox("Enhanced metafiles cannot be written: choose a Windows metafile (*.wmf).");
        return;
    }
    if (extension != "wmf" && extension != "WMF")
        return;
    gfx::Rect extent;
    container_->GetExtent(extent);
    // The picture starts at the page's origin and is at least 1 by 1, so an empty page still has a
    // valid frame.
    const gfx::Rect frame{0, 0, std::max(extent.right, 1), std::max(extent.bottom, 1)};
    gfx::WmfRecorder recorder(frame);
    container_->Draw(recorder);
    // Finish hands over the recorded bits, so the drawing must be complete before this line. The
    // same frame is given to the recorder and to the picture, which keeps their bounds equal.
    const gfx::Metafile picture = gfx::Metafile::FromWindowsBits(recorder.Finish(), frame);
    if (gfx::WriteMetafileAsPlaceable(picture, *path) == 0)
        platform::Ui().MessageBox("Failed to create file");
}

}  // namespace korvalin::mapwin
