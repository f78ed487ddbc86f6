// Writes a seed of the design-file fuzz target larger than the 64 KB buffer the designer reads a
// design through: a few 4760 racks whose network paths, descriptions and processing-object
// labels are long texts, each with an equaliser, a gain and a meter, so that names, paths and
// laws lie across the buffer's end and the fuzzer, which keeps inputs to the largest seed's
// size, reaches the reading of them there.
//
// usage: korvalin_make_long_names <program folder> <output file>
#include "classlib/CAES24Path.h"
#include "config/ConfigurationInstance.h"
#include "document/KorvalinDoc.h"
#include "examples/DesignToolSession.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace korvalin;

namespace {

constexpr std::uint32_t k4760 = 768;
constexpr std::uint32_t kClasses[] = {310, 300, 340};  // parametric equaliser, gain, meter
constexpr int kRacks = 3;
/// The buffer the designer reads a design through.
constexpr std::uintmax_t kReadBuffer = 64 * 1024;

/// `what`, numbered, padded with words to about `length` characters.
std::string LongText(const std::string& what, int number, std::size_t length)
{
    std::string text = what + " " + std::to_string(number);
    while (text.size() < length)
        text += " of the north balcony delay ring";
    return text.substr(0, length);
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    const auto session = tools::DesignToolSession::Start("korvalin_make_long_names", argc, argv, status);
    if (!session)
        return status;
    const fs::path& output = session->Output();
    DesignerApp& app = session->App();
    CDEVInfo& network = app.Network();
    std::error_code ec;

    for (int r = 1; r <= kRacks; ++r) {
        CDEVDeviceInstance* rack =
            network.CreateDevice(k4760, CAES24Path(LongText("Venue", r, 60), LongText("Rack", r, 120), ""));
        if (!rack || rack->Configurations.empty())
            return session->Fail("the class library has no 4760");
        rack->Description = LongText("Amplifier feed", r, 300);
        CDEVConfigurationInstance* configuration = rack->Configurations.front().get();
        int n = 0;
        for (std::uint32_t classId : kClasses) {
            CDEVProcessingObjectInstance* object = network.AddProcessingObject(classId, configuration, rack);
            if (!object)
                return session->Fail("the class library has no class " + std::to_string(classId));
            object->Label = LongText("Zone", ++n, 200);
        }
    }

    // Written afresh: no ".bak" of an earlier run beside it.
    fs::remove(output, ec);
    if (!app.Document().OnSaveDocument(output.string()))
        return session->Fail("cannot write " + output.string());
    fs::path backup = output;
    fs::remove(backup.replace_extension(".bak"), ec);
    if (const auto message = session->FirstMessage())
        return session->Fail("the designer said: " + *message);
    if (fs::file_size(output, ec) <= kReadBuffer)
        return session->Fail("the design is no larger than the read buffer");
    return 0;
}
