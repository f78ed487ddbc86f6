/*
 * Reads the field names out of a title-block metafile by walking its raw records, and runs the
 * property page where the user gives those fields values. The page works on its own copies:
 * LoadFrom must fill them before the dialog opens, the controls change them as the user acts, and
 * ApplyTo writes them to the document. Names in the list box come from the metafile, values from
 * `fields`, and the two are matched by name. Choosing another metafile restarts both, and can
 * already add an image to the document before OK.
 */
#include "shell/TitleBlockPage.h"

#include "document/KorvalinDoc.h"
#include "gfx/DeviceContext.h"
#include "images/GalleryDialog.h"
#include "images/ManagedImages.h"
#include "model/ObjectRegistry.h"
#include "uikit/DataExchange.h"

#include <algorithm>

namespace korvalin {

using namespace uikit;

namespace {

constexpr std::uint32_t kEmrExtTextOutW = 84;
constexpr std::uint32_t kEmrEof = 14;

// The text records of a Windows metafile.
constexpr std::uint16_t kWmfTextOut = 0x0521;
constexpr std::uint16_t kWmfExtTextOut = 0x0A32;
constexpr std::uint16_t kWmfEof = 0x0000;
constexpr std::size_t kWmfHeaderSize = 18;
// Options of an extended text record that put a rectangle before the text.
constexpr std::uint16_t kEtoRectangle = 0x6;

// The caller must have four readable bytes at `p`; the address needs no alignment. The top byte is
// widened before its shift, since 0x80 or more shifted by 24 would not fit a signed int. Bytes 54
// 00 00 00 (hex) give 84.
std::uint32_t Le32(const std::uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

/// A text between two bars names a field: "|Project|" gives "Project".
void AddField(std::string text, std::vector<std::string>& found)
{
    if (text.size() > 2 && text.front() == '|' && text.back() == '|')
        found.push_back(text.substr(1, text.size() - 2));
}

/// The fields of a Windows metafile's records (from its 18-byte header on): the texts of its
/// text records, the extended ones included, whose characters lie inside the record.
std::vector<std::string> DiscoverWindowsMetafileFields(const std::vector<std::uint8_t>& wmf)
{
    std::vector<std::string> found;
    // The bytes must begin with the standard header, without a placeable prefix, or the first
    // record would be sought at the wrong place.
    std::size_t at = kWmfHeaderSize;
    // The first test keeps the unsigned subtraction from wrapping when the data is shorter than
    // the header. Six bytes hold a record's size and function number.
    while (wmf.size() >= at && wmf.size() - at >= 6) {
        // The size is counted in 16-bit words and includes these six bytes: 5 words are 10 bytes,
        // 4 of them parameters. Doubling in 64 bits cannot overflow.
        const std::uint64_t size = 2ull * Le32(wmf.data() + at);
        const std::uint16_t function = Le16(wmf.data() + at + 4);
        // A smaller size could leave the loop standing still at zero, and a larger one would read
        // past the data. Fields found so far are kept.
        if (size < 6 || size > wmf.size() - at)
            break;
        const std::uint8_t* params = wmf.data() + at + 6;
        const std::size_t paramBytes = static_cast<std::size_t>(size) - 6;
        // A text offset of 0 marks a record without text to read.
        std::size_t textAt = 0, count = 0;
        if (function == kWmfTextOut && paramBytes >= 2) {
            count = Le16(params);
            textAt = 2;
        } else if (function == kWmfExtTextOut && paramBytes >= 8) {
            // Position, character count and options take 8 bytes; a rectangle, when present, puts
            // 8 more before the characters.
            count = Le16(params + 4);
            textAt = (Le16(params + 6) & kEtoRectangle) ? 16 : 8;
        }
        // The count is tested first so that the subtraction cannot wrap. With 20 parameter bytes
        // and 9 characters, text at 8 fits (8 <= 11) but text at 16 does not.
        if (textAt != 0 && count <= paramBytes && textAt <= paramBytes - count)
            AddField(std::string(reinterpret_cast<const char*>(params + textAt), count), found);
        at += static_cast<std::size_t>(size);
        if (function == kWmfEof)
            break;
    }
    return found;
}

}  // namespace

std::vector<std::string> DiscoverTitleBlockFields(const std::vector<std::uint8_t>& emf)
{
    std::vector<std::string> found;
    std::size_t at = 0;
    // A record is stepped over only after its size was checked against what is left, so `at`
    // cannot pass the end and the subtraction cannot wrap.
    while (emf.size() - at >= 8) {
        const std::uint32_t type = Le32(emf.data() + at);
        const std::uint32_t size = Le32(emf.data() + at + 4);
        if (size < 8 || size > emf.size() - at)
            break;
        // The character count stands at byte 44 and the characters are read from byte 76, after
        // the record's fixed part.
        if (type == kEmrExtTextOutW && size >= 80) {
            const std::uint32_t chars = Le32(emf.data() + at + 44);
            // The characters must lie inside the record.
            if (chars <= (size - 76) / 2) {
                std::string text;
                for (std::uint32_t i = 0; i < chars; ++i)
                    text += static_cast<char>(emf[at + 76 + 2 * i]);  // the low byte of each
                AddField(std::move(text), found);
            }
        }
        at += size;
        if (type == kEmrEof)
            break;
    }
    return found;
}

std::vector<std::string> DiscoverTitleBlockFields(const gfx::Metafile& metafile)
{
    return metafile.GetKind() == gfx::Metafile::Kind::Enhanced ? DiscoverTitleBlockFields(metafile.Bytes())
                                                               : DiscoverWindowsMetafileFields(metafile.Bytes());
}

// ---------------------------------------------------------------------------------------------

MenuItem TokenButton::TokenMenu()
{
    // InsertToken turns these commands into text and ignores ids it does not know, so a new entry
    // here needs a branch there.
    return MenuItem::Popup("Field Types",
                           {MenuItem::Command(cPRPPropPageTitleBlock::kDateCommand, "Date"),
                            MenuItem::Command(cPRPPropPageTitleBlock::kFileNameCommand, "File Name"),
                            MenuItem::Command(cPRPPropPageTitleBlock::kFilePathCommand, "File Path"),
                            MenuItem::Command(cPRPPropPageTitleBlock::kMapNameCommand, "Map Name"),
                            MenuItem::Command(cPRPPropPageTitleBlock::kUserNameCommand, "User Name")});
}

void TokenButton::OnPaint(gfx::DeviceContext& dc)
{
    gfx::Rect r = ClientRect();
    dc.FillSolidRect(r, gfx::Rgb(192, 192, 192));
    gfx::Rect edge = r;
    dc.DrawEdge(edge, gfx::kEdgeRaised, gfx::kBfRect);
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.DrawText(">", r, gfx::kDtCenter | gfx::kDtVCenter | gfx::kDtSingleLine);
}

void TokenButton::OnLButtonDown(unsigned, gfx::Point)
{
    if (!Host())
        return;
    const gfx::Rect r = ClientRect();
    // The menu returns the chosen command here instead of sending it; zero counts as no choice.
    const CommandId chosen = Host()->TrackPopupMenu(TokenMenu(), Host()->ClientToScreen({r.right, r.top}));
    if (chosen && onCommand)
        onCommand(chosen);
}

// ---------------------------------------------------------------------------------------------

DialogTemplate cPRPPropPageTitleBlock::Layout()
{
    // The two Custom controls are supplied by CustomControl. The field list is sorted, so its
    // indices do not follow the order of `fields` and lookups between them must go by name.
    return {kTemplateId,
            "Title Block",
            260,
            180,
            {{0, ControlKind::Static, "To show title blocks in map windows, check this box :", 7, 9, 200, 10},
             {kShowId, ControlKind::CheckBox, "", 210, 8, 12, 10},
             {0, ControlKind::GroupBox, "Metafile", 7, 24, 120, 110},
             {kPreviewId, ControlKind::Custom, "", 14, 36, 106, 72},
             {kChooseId, ControlKind::PushButton, "Choose...", 14, 114, 50, 14},
             {0, ControlKind::GroupBox, "Frame", 7, 140, 120, 30},
             {kDrawFrameId, ControlKind::CheckBox, "Draw Frame", 14, 152, 80, 10},
             {0, ControlKind::GroupBox, "Fields", 133, 24, 120, 146},
             {kFieldListId, ControlKind::ListBox, "", 140, 36, 106, 90, kStyleSort},
             {0, ControlKind::Static, "Value : ", 140, 132, 30, 10},
             {kValueId, ControlKind::Edit, "", 140, 144, 86, 14},
             {kTokenButtonId, ControlKind::Custom, ">", 230, 144, 16, 14}}};
}

// With a null document the page lists no fields and Choose does nothing. Both handlers capture
// `this`, so the page must stay at its address while they can be called.
cPRPPropPageTitleBlock::cPRPPropPageTitleBlock(CAPPKorvalinDoc* document, platform::Profile* profile)
    : PropertyPage(Layout()), document_(document), profile_(profile)
{
    SetCaption("Title Block");
    OnCommand(kChooseId, [this] { OnChoose(); });
    tokens_.onCommand = [this](CommandId id) { InsertToken(id); };
}

// The returned controls are members and stay owned by the page.
Window* cPRPPropPageTitleBlock::CustomControl(int id)
{
    if (id == kPreviewId)
        return &preview_;
    if (id == kTokenButtonId)
        return &tokens_;
    return nullptr;
}

// Updating in place keeps names unique and the order stable; the first record is the one the page
// opens on.
int cPRPPropPageTitleBlock::SetField(const std::string& name, const std::string& value)
{
    for (auto& [fieldName, fieldValue] : fields)
        if (fieldName == name) {
            fieldValue = value;
            return 1;
        }
    fields.emplace_back(name, value);
    return 0;
}

void cPRPPropPageTitleBlock::LoadFrom(CAPPKorvalinDoc& document)
{
    drawFrame = document.drawFrame;
    showTitleBlocks = document.showTitleBlocks;
    // A title metafile that is not a managed resource becomes null here, and the page then opens
    // without a picture.
    metafile = dynamic_cast<CCOMManagedResource*>(document.TitleMetafile());
    fields.clear();
    for (const auto& [name, value] : document.titleFields)
        SetField(name, value);
}

void cPRPPropPageTitleBlock::ApplyTo(CAPPKorvalinDoc& document) const
{
    document.drawFrame = drawFrame;
    document.showTitleBlocks = showTitleBlocks;
    document.SetTitleMetafile(metafile);
    // Cleared first, so that fields of a replaced metafile do not linger in the document.
    document.titleFields.clear();
    for (const auto& [name, value] : fields)
        document.SetTitleBlockField(name, value);
    document.SetModifiedFlag();
}

bool cPRPPropPageTitleBlock::OnInitDialog()
{
    Dialog::OnInitDialog();
    preview_.SetImage(metafile);
    DiscoverFields();
    return true;
}

// Only the two flags wait for the exchange; `metafile` and `fields` change as the user acts.
void cPRPPropPageTitleBlock::DoDataExchange(DataExchange& dx)
{
    dx.Check(kDrawFrameId, drawFrame);
    dx.Check(kShowId, showTitleBlocks);
}

// Appends to the list box without emptying it, so a caller that changes the metafile must reset
// the list first.
void cPRPPropPageTitleBlock::DiscoverFields()
{
    // The image may be of another kind, such as a bitmap; it has no text records to search.
    auto* picture = dynamic_cast<CCOMManagedMetaFile*>(metafile);
    if (!picture)
        return;
    if (document_)
        for (const std::string& field : DiscoverTitleBlockFields(picture->Metafile()))
            AddString(kFieldListId, field);
    if (!fields.empty()) {
        const std::vector<std::string>& items = Items(kFieldListId);
        auto it = std::find(items.begin(), items.end(), fields.front().first);
        if (it != items.end())
            SetCurSel(kFieldListId, static_cast<int>(it - items.begin()));
        SetItemText(kValueId, fields.front().second);
    }
}

// Gives an empty name when nothing is selected. Code that stores a value checks the selection
// first, or SetField would add a record with no name.
std::string cPRPPropPageTitleBlock::SelectedField() const
{
    const int index = CurSel(kFieldListId);
    const std::vector<std::string>& items = Items(kFieldListId);
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)] : std::string();
}

void cPRPPropPageTitleBlock::OnControlChanged(int id)
{
    if (id == kFieldListId) {
        const std::string name = SelectedField();
        for (const auto& [fieldName, value] : fields)
            if (fieldName == name) {
                SetItemText(kValueId, value);
                return;
            }
    } else if (id == kValueId) {
        // Focus always leaves the edit before another control acts, so the text typed reaches
        // its field as it is typed.
        if (CurSel(kFieldListId) >= 0)
            SetField(SelectedField(), ItemText(kValueId));
    }
}

void cPRPPropPageTitleBlock::InsertToken(CommandId command)
{
    const char* token = command == kDateCommand       ? "[DATE]"
                        : command == kFileNameCommand ? "[FILE]"
                        : command == kFilePathCommand ? "[PATH]"
                        : command == kMapNameCommand  ? "[MAP]"
                        : command == kUserNameCommand ? "[USER]"
                                                      : nullptr;
    if (!token)
        return;
    // The token goes at the end of the text, wherever the caret is: "Rev " becomes "Rev [DATE]".
    const std::string text = ItemText(kValueId) + token;
    SetItemText(kValueId, text);
    // Stored here directly, so that the value does not depend on SetItemText reporting a change.
    if (CurSel(kFieldListId) >= 0)
        SetField(SelectedField(), text);
}

void cPRPPropPageTitleBlock::OnChoose()
{
    if (!document_)
        return;
    ImagesDirectory directory(profile_);
    FileDialogRequest request;
    request.open = true;
    request.filter = kMetafileFilter;
    request.initialPath = directory.StartFolder();
    CBitmapOpenDialog open(*document_, profile_, request);
    if (open.DoModal() != kIdOk)
        return;
    CCOMManagedResource* chosen = open.GalleryImage();
    if (!chosen) {
        // The folder is remembered even when the file's extension is then refused.
        directory.Remember(open.FileName());
        // Only these two, as written: "EMF" or "bmp" change nothing.
        const std::string extension = FileExtension(open.FileName());
        if (extension != "wmf" && extension != "emf")
            return;
        // Registration may return an image the gallery already holds; comparing the counts shows
        // whether one was added.
        const std::size_t imagesBefore = CollectImages(document_->Registry()).size();
        chosen = RegisterDocumentImage(document_->Registry(), *document_, new CCOMManagedMetaFile(open.FileName()));
        if (!chosen)
            return;
        // A file new to the gallery joins the design file even when the page is cancelled.
        if (CollectImages(document_->Registry()).size() != imagesBefore)
            document_->SetModifiedFlag();
    }
    // Old values go even where the new metafile has the same names. This must precede
    // DiscoverFields, which would otherwise append to the old list and show an old value.
    fields.clear();
    ResetContent(kFieldListId);
    SetItemText(kValueId, "");
    metafile = chosen;
    preview_.SetImage(metafile);
    preview_.Refresh();
    DiscoverFields();
    // Gives the listed names empty records, so ApplyTo stores them even if the user types nothing.
    for (const std::string& name : Items(kFieldListId))
        SetField(name, "");
    document_->UpdateAllViews(nullptr);
}

}  // namespace korvalin
