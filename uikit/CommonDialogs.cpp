/*
 * Lets the program ask for a file, colour or font through one replaceable object, with queued
 * answers used when none is set, and interprets file filters and default extensions.
 */
#include "uikit/CommonDialogs.h"

namespace korvalin::uikit {

namespace {
// An empty queue and a queued nullopt look the same to the caller: no answer.
template <class T>
std::optional<T> Next(std::deque<std::optional<T>>& queue)
{
    if (queue.empty())
        return std::nullopt;
    std::optional<T> answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

CommonDialogs* g_dialogs = nullptr;
}  // namespace

std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // Keeps a last part that has no closing bar: "A|*.a" gives one pair, and so does "A|*.a|B", as
    // B has no pattern.
    if (!part.empty())
        parts.push_back(part);
    std::vector<std::pair<std::string, std::string>> pairs;
    // The pairs end at the first empty description (the "||" that closes the text).
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

std::string ApplyDefaultExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    // Only a dot after the last slash counts: with "kd", "/v1.2/plan" becomes "/v1.2/plan.kd",
    // while "plan.v2" is returned unchanged.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return path;
    return path + (extension[0] == '.' ? extension : "." + extension);
}

std::optional<std::string> ScriptedCommonDialogs::AskFile(const FileDialogRequest& request)
{
    fileRequests.push_back(request);
    return Next(files);
}

std::optional<gfx::Colour> ScriptedCommonDialogs::AskColour(gfx::Colour)
{
    return Next(colours);
}

std::optional<FontChoice> ScriptedCommonDialogs::AskFont(const FontChoice&)
{
    return Next(fonts);
}

CommonDialogs& Common()
{
    static ScriptedCommonDialogs none;
    return g_dialogs ? *g_dialogs : none;
}

void SetCommonDialogs(CommonDialogs* dialogs)
{
    // The pointer is not owned, so the object must outlive its use through Common; null brings the
    // scripted fallback back.
    g_dialogs = dialogs;
}

}  // namespace korvalin::uikit
