// Feeds arbitrary bytes to the class-library reader: whatever the file holds, reading must
// stop with an error or reach the end without crashing, hanging or reading past the end.
#include "classlib/CPRSException.h"
#include "classlib/PRSInfo.h"
#include "platform/File.h"
#include "platform/RecordingUiServices.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvalin;
    platform::RecordingUiServices ui;  // collects the error boxes of this input only
    platform::SetUi(&ui);
    {
        PRSInfo library;
        platform::MemFile file(std::vector<std::uint8_t>(data, data + size));
        ByteOrderArchive archive(file, platform::Archive::Mode::Load);
        archive.SetSwap(true);
        library.FileName = "fuzz.KDI";
        library.ReadFile(archive);
        // Read the same bytes again as a second file: numbering and the read-twice check.
        file.SeekToBegin();
        ByteOrderArchive again(file, platform::Archive::Mode::Load);
        again.SetSwap(true);
        library.ReadFile(again);
        library.CompleteLoad();
        // What the compiler asks of what was read: ranges and expressions from the file.
        try {
            std::uint16_t processor = library.GetFirstProcessorId();
            for (ClassDescriptor* cls : library.GetClasses(true)) {
                cls->GetPorts();
                cls->GetExpandedConnections(processor);
                cls->GetCoefficientCount(nullptr, 0);
                // Macros answer for their objects: methods, defaults and packets.
                for (MethodDescriptorRecord* method : cls->GetMethods()) {
                    double value = 0;
                    cls->GetMethodDefaultAsDouble(method->MethodCode, value, false);
                }
                cls->CollectValuePackets();
                for (const auto& dialog : cls->Dialogs)
                    for (const auto& element : dialog->Elements)
                        element->CloneElement(element->Condition);
            }
            for (const auto& primitive : library.PrimitiveList) {
                primitive->EvaluateResource("Cycles", nullptr, nullptr, 0, 1);
                primitive->EvaluateSharedResource("DRAM", nullptr, nullptr, 0, 1);
                primitive->SumValueBlocks(nullptr, nullptr, 0, 1);
            }
        } catch (const CPRSException&) {
            // sub-expressions that lead into each other too deeply
        }
    }
    platform::SetUi(nullptr);
    return 0;
}
