#pragma once

#include "document/MapWindowRecord.h"
#include "gfx/LogFont.h"
#include "model/Possessor.h"
#include "uikit/ScrollView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class CAPPKorvalinDoc;
class CDEVInfo;
class ObjectRegistry;

/// @brief One line of a report: its text (a "\r\n" in it starts a further visual line), its
/// style (0 title, 1 heading, 2 body, 3 emphasised, 4 bulleted), its height and its page.
struct cKITLine {
    cKITLine(std::string lineText, int lineStyle);
    std::string text;
    int style;
    /// 20 for a title, 17 for the others, times the visual lines; 0 for an unknown style.
    int height = 0;
    int page = 0;
};

/// @brief Where the report's text goes on Copy; the program installs the system clipboard.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    /// False when the clipboard cannot be opened (nothing happens then).
    virtual bool Open() = 0;
    /// False when the text could not be set.
    virtual bool SetText(const std::string& text) = 0;
    virtual void Close() = 0;
};
TextClipboard* GetTextClipboard();
void SetTextClipboard(TextClipboard* clipboard);

/// @brief A scrolling report of styled text lines, printable with "Page %d" footers and copied
/// as plain text. The network window uses it as its lower pane; the kit list derives from it.
class cKITView : public uikit::ScrollView {
public:
    static constexpr int kIndents[5] = {5, 20, 35, 35, 35};
    static constexpr int kScreenWidth = 500;
    static constexpr int kCopyCommand = 57634;
    static constexpr int kPrintCommand = 57607;
    static constexpr int kPrintPreviewCommand = 57609;

    cKITView();

    /// Appends a line; callers fill the lines, then call OnUpdate.
    void AddLine(std::unique_ptr<cKITLine> line) { lines_.push_back(std::move(line)); }
    void AddLine(std::string text, int style) { AddLine(std::make_unique<cKITLine>(std::move(text), style)); }
    void DeleteLines() { lines_.clear(); }
    const std::vector<std::unique_ptr<cKITLine>>& Lines() const { return lines_; }
    /// Only tests call it.
    std::vector<std::string> Texts() const;

    /// Sizes the scroll area to the lines and repaints.
    void OnUpdate(uikit::View* sender, std::intptr_t hint, void* object) override;

    /// Assigns the lines to pages of `pageHeight` hundredths of an inch; returns the last page.
    int PreparePrinting(int pageHeight);
    /// Draws page `page` on a printer context of `devicePixels` at `pixelsPerInch`, whose page is
    /// `pageWidth` x `pageHeight` hundredths of an inch, with its "Page %d" footer.
    void PrintPage(gfx::DeviceContext& dc, int page, gfx::Size devicePixels, gfx::Size pixelsPerInch, int pageWidth,
                   int pageHeight);
    /// Every line's text followed by "\r\n".
    std::string CopyText() const;
    /// Copy (57634): the text to the installed clipboard; "Unable to set Clipboard data" when
    /// it cannot be set.
    void Copy();

    /// The fonts of the styles (Arial 12 bold italic, 10 bold italic, 10, 10 bold, 10 italic).
    static const gfx::LogFont& StyleFont(int style);

protected:
    void OnDraw(gfx::DeviceContext& dc) override;
    /// Draws the lines from `first` in (0, 0)-(500, bottom), stopping at a line below `bottom`
    /// or, when `page` is given, at the first line of another page.
    void DrawLines(gfx::DeviceContext& dc, std::size_t first, int bottom, int page);

private:
    std::vector<std::unique_ptr<cKITLine>> lines_;
    int printPage_ = 0;
};

/// One network cable of the design's map windows: the ports at its two ends.
using CableConnection = DesignCable;

/// @brief The kit list: what a design needs (devices by type and option level, cables), every
/// device with the option settings it must be given, and every cable connection. It holds the
/// network and rebuilds on devices created, deleted, renamed or changed, and on F5.
class cKITListView : public cKITView, public Possessor {
public:
    static constexpr const char* kCaption = "Kit List";

    /// `documentTitle` names the design in the report's title.
    cKITListView(ObjectRegistry& registry, std::string documentTitle);
    ~cKITListView() override;

    /// The cables of the design's map windows (the kit list window asks the design).
    std::function<std::vector<CableConnection>()> collectCables;
    /// The window's caption, set on every rebuild.
    std::function<void(const std::string&)> setCaption;
    void SetDocumentTitle(std::string title) { documentTitle_ = std::move(title); }

    void Rebuild();
    void OnUpdate(uikit::View* sender, std::intptr_t hint, void* object) override;
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;
    bool OnKeyDown(int key, unsigned modifiers) override;
    CDEVInfo* Network() const { return network_; }

private:
    ObjectRegistry& registry_;
    CDEVInfo* network_ = nullptr;
    std::string documentTitle_;
};

}  // namespace korvalin
