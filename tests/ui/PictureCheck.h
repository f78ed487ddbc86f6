#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace korvalin::testing {

/// What a look at one drawn window found wrong: every visible control inside the window, no
/// two sibling controls of a template overlapping (a group box and what it frames excepted),
/// every label and frame of a template shown unless its logic hides it, every text fitting its
/// control by the font's metrics, no tool bar pushing its buttons behind the "»" button.
std::vector<std::string> InspectWindow(QWidget& window);

/// @brief Opens every window a program can open from where it stands and looks at each: runs
/// each command it is given, catches every window that opens (a modal dialog, a property
/// sheet page by page, a message box, a window of its own or a sub-window), saves its picture
/// as a PNG in `folder`, inspects it, presses each of its own buttons to reach the windows
/// behind them, and closes it again.
class WindowExplorer {
public:
    explicit WindowExplorer(std::filesystem::path folder) : folder_(std::move(folder)) {}

    /// Runs `act` (a menu command, a button) with a watch on the windows it opens. `from` names
    /// the way there, for the picture's file name and the findings.
    void Run(const QString& from, const std::function<void()>& act, int depth = 0);
    /// Every enabled item of `window`'s menu bar, but those whose text contains one of `skip`.
    void RunMenus(QWidget& window, const QString& program, const std::vector<QString>& skip,
                  const std::function<void()>& beforeEach = {});
    /// Looks at `window` as it stands and saves its picture.
    void Look(QWidget& window, const QString& name);

    const std::vector<std::string>& Findings() const { return findings_; }
    /// The pictures saved, by file name.
    const std::vector<std::string>& Pictures() const { return pictures_; }

private:
    void Explore(QWidget& window, const QString& name, int depth);
    void Close(QWidget& window);

    std::filesystem::path folder_;
    std::vector<std::string> findings_;
    std::vector<std::string> pictures_;
    std::set<QWidget*> exploring_;
};

}  // namespace korvalin::testing
