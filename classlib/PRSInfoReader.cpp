// Reading class-library files: the block loop with its progress and error reporting, and the
// block table that decides what each block creates.
#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"
#include "classlib/MacroDescriptor.h"
#include "classlib/PRSInfo.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>

namespace korvalin {

namespace {
constexpr const char* kInfoModule = "PRSInfo";
constexpr std::uint16_t kStringSelector = 1;

// The block table's tags, compared in this order; ReadBlock dispatches on the position.
constexpr const char* kBlockTags[] = {"GENR", "FILE", "STD",  "BOX",  "PROC", "CLS",  "MACR", "STYL",
                                      "RGN",  "DBD",  "CLSI", "BOXI", "PRIM", "RES",  "GROP"};
}  // namespace

void PRSInfo::ReadBlock(const std::string& tag, ClassLibReader& in)
{
    std::size_t index = 0;
    while (index < std::size(kBlockTags) && tag != kBlockTags[index])
        ++index;
    try {
        switch (index) {
        case 0:
            return ReadGeneralInfoBlock(in);
        case 2:
            return ReadStringBlock(in);
        case 3:
            return ReadBoxBlock(in);
        case 4:
            return ReadProcessorBlock(in);
        case 5:
            return ReadClassBlock(in);
        case 10:
            return ReadClassImplementationBlock(in);
        case 11:
            return ReadBoxImplementationBlock(in);
        case 12:
            return ReadPrimitiveBlock(in);
        case 13:
            return ReadResourceBlock(in);
        case 14:
            return ReadGroupBlock(in);
        case 6:
            return ReadMacroBlock(in);
        case 7:
            return ReadStyleBlock(in);
        case 8:
            return ReadRegionBlock(in);
        case 9:
            return ReadDialogBlock(in);
        case 1:  // "FILE": ignored; the block-end seek skips it
            return;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        KORVALIN_PRS_THROW(kPrsOutOfMemory, kInfoModule);
    }
    KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kInfoModule);
}

void PRSInfo::ReadGeneralInfoBlock(ClassLibReader& in)
{
    auto record = std::make_unique<GeneralInfoRecord>();
    record->Read(in);
    for (const auto& known : GeneralInfoList)
        if (known->IsSameFile(*record))
            KORVALIN_PRS_THROW(kPrsFileReadTwice, kInfoModule);
    GeneralInfoList.push_back(std::move(record));
}

void PRSInfo::ReadGroupBlock(ClassLibReader& in)
{
    auto group = std::make_unique<GroupRecord>();
    group->FirstId = in.ReadU16();
    group->NameId = in.ReadStringId();
    if (!FindGroup(group->NameId))
        GroupList.push_back(std::move(group));
}

void PRSInfo::ReadStringBlock(ClassLibReader& in)
{
    Strings.ReadStdBlock(in, kStringSelector);
}

void PRSInfo::ReadBoxBlock(ClassLibReader& in)
{
    auto box = std::make_unique<BoxDescriptorRecord>();
    box->ReadHeader(in);
    BoxList.push_back(std::move(box));
}

void PRSInfo::ReadProcessorBlock(ClassLibReader& in)
{
    auto processor = std::make_unique<ProcessorDescriptorRecord>();
    processor->Read(in);
    ProcessorList.push_back(std::move(processor));
}

void PRSInfo::ReadClassBlock(ClassLibReader& in)
{
    auto cls = std::make_unique<ClassDescriptor>();
    cls->ReadHeader(in);
    ClassList.push_back(std::move(cls));
}

void PRSInfo::ReadClassImplementationBlock(ClassLibReader& in)
{
    std::uint32_t classId = in.ReadU32();
    auto implementation = std::make_unique<ClassImplementation>();
    implementation->Read(in);
    ClassDescriptor* cls = FindClass(classId);
    if (!cls)
        KORVALIN_PRS_THROW(kPrsImplementationWithoutClass, kInfoModule);
    cls->Implementations.push_back(std::move(implementation));
}

void PRSInfo::ReadBoxImplementationBlock(ClassLibReader& in)
{
    BoxDescriptorRecord* box = FindBox(in.ReadU32());
    if (!box)
        KORVALIN_PRS_THROW(kPrsImplementationWithoutClass, kInfoModule);
    box->ReadImplementation(in);
}

void PRSInfo::ReadPrimitiveBlock(ClassLibReader& in)
{
    auto primitive = std::make_unique<PrimitiveRecord>();
    primitive->Read(in);
    PrimitiveList.push_back(std::move(primitive));
}

void PRSInfo::ReadResourceBlock(ClassLibReader& in)
{
    std::int16_t count = in.ReadI16();
    for (std::int16_t i = 0; i < count; ++i) {
        auto resource = std::make_unique<ResourceDescriptorRecord>();
        resource->Read(in);
        ResourceList.push_back(std::move(resource));
    }
}

void PRSInfo::ReadMacroBlock(ClassLibReader& in)
{
    auto macro = std::make_unique<MacroDescriptor>();
    macro->FileName = FileName;
    macro->ReadHeader(in);
    ClassList.push_back(std::move(macro));
}

void PRSInfo::ReadStyleBlock(ClassLibReader& in)
{
    auto style = std::make_unique<StyleDescriptor>();
    style->Read(in);
    StyleList.push_back(std::move(style));
}

void PRSInfo::ReadRegionBlock(ClassLibReader& in)
{
    auto region = std::make_unique<DialogBoxRegion>();
    region->Read(in, DialogReadContext{&StyleList});
    RegionList.push_back(std::move(region));
}

void PRSInfo::ReadDialogBlock(ClassLibReader& in)
{
    auto dialog = std::make_unique<DialogBoxDescriptorRecord>();
    dialog->Read(in, this);
    // The dialog belongs to the one box or the one class or macro with its owner id; one
    // that names both or neither is dropped.
    PRSDescriptor* box = FindBox(dialog->OwnerId);
    PRSDescriptor* cls = FindClass(dialog->OwnerId);
    if ((box != nullptr) != (cls != nullptr))
        (box ? box : cls)->Dialogs.push_back(std::move(dialog));
}

void PRSInfo::ShowReadError(int code, std::string message)
{
    lastError_ = ReadError{code, message};
    if (!message.empty())
        platform::Ui().MessageBox(message, platform::kMbOk);
}

void PRSInfo::TellDamagedNumbers(std::size_t count)
{
    if (count == 0)
        return;
    platform::Ui().MessageBox("'" + FileName + "' holds " + std::to_string(count) +
                                  (count == 1 ? " damaged number" : " damaged numbers") +
                                  " (not finite or too large); each was replaced by a safe one.",
                              platform::kMbOk);
}

void PRSInfo::ReportProgress(int percent)
{
    if (feedback_->IsStartupLoading()) {
        feedback_->SetSplashProgress(percent);
    } else {
        char caption[64];
        std::snprintf(caption, sizeof caption, "%3d", percent);
        feedback_->SetMainCaption("Reading '" + FileName + "' " + caption + " % done");
    }
    platform::Ui().PumpPendingMessages();
}

bool PRSInfo::ReadFile(ByteOrderArchive& archive)
{
    lastError_.reset();
    ExpectedFirstTag = feedback_->GetOemInfoText(1).value_or("GENR");
    platform::Ui().PumpPendingMessages();
    Strings.BeginFile();
    // A file that stopped between a condition's start and end must not hand its condition to
    // the records of the next file.
    CurrentCondition = OptionCondition{};

    std::optional<ClassLibReader> reader;
    try {
        ClassLibReader& in = reader.emplace(archive, Strings, CurrentCondition);
        in.SetLibrary(this);
        std::uint64_t length = in.Length();
        int shown = 0;
        for (bool first = true;; first = false) {
            char raw[5] = {};
            in.ReadBytes(raw, 4);
            std::string tag(raw);
            std::uint64_t blockEnd = 0;
            if (tag != "END") {
                // Two statements: within one expression the position could be taken after the
                // length was read, which would put the block end four bytes too far.
                const std::uint32_t blockLength = in.ReadU32();
                blockEnd = in.Position() + blockLength;
            }
            if (first) {
                // The first tag may be any part of the expected one, but not nothing at all:
                // four NUL bytes do not identify a class-library file.
                if (tag.empty() || ExpectedFirstTag.find(tag) == std::string::npos)
                    KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kInfoModule);
                tag = "GENR";
            }
            if (tag == "END")
                break;
            ReadBlock(tag, in);
            if (length > 0) {
                // A frame end past the end of the file leaves the position beyond it until
                // the next read fails; the percentage stays within 100 meanwhile.
                auto percent = static_cast<int>(std::min<std::uint64_t>(in.Position(), length) * 100 / length);
                if (percent != shown) {
                    shown = percent;
                    ReportProgress(percent);
                }
            }
            in.SeekTo(blockEnd);
        }
    } catch (const CPRSException& e) {
        ShowReadError(e.Code, CPRSException::MessageFor(e.Code, FileName).value_or(std::string()));
    } catch (const std::bad_alloc&) {
        ShowReadError(kPrsOutOfMemory, *CPRSException::MessageFor(kPrsOutOfMemory, FileName));
    } catch (const std::exception&) {
        // An unexpected end of the file, a read error, a length past the end.
        ShowReadError(-1, "General error reading " + FileName);
    }
    // Damaged numbers held or left out are told once, whether the file ends well or not.
    TellDamagedNumbers(reader ? reader->DamagedNumbers() : 0);
    if (lastError_) {
        // The file's earlier blocks stay, but a design read against them would lose what the
        // rest held. A file read twice lost nothing: its first reading stands.
        if (lastError_->code != kPrsFileReadTwice)
            filesCutShort_.push_back(FileName);
        return false;
    }
    if (!feedback_->IsStartupLoading())
        feedback_->SetMainCaption(std::string());
    return true;
}

}  // namespace korvalin
