// The compile driver and the background resource check.
#include "config/ConfigurationCompiler.h"

#include "classlib/PRSDescriptor.h"
#include "config/ConfigurationInstance.h"
#include "platform/UiServices.h"

namespace korvalin {

ConfigurationCompiler::ConfigurationCompiler()
{
    for (auto& cost : FixedCosts)
        for (auto& v : cost)
            v.Clear();
}

ConfigurationCompiler::~ConfigurationCompiler() { ResetContext(); }

void ConfigurationCompiler::Reset()
{
    ResetContext();
    RunningUsage.Clear();
    InstanceTable.clear();
    ConnectionTable.clear();
    CompensatedConnections.clear();
    JoinGroups.clear();
    FanOutTerminals.clear();
    ResetGenerator();
}

bool ConfigurationCompiler::Compile(CDEVConfigurationHost* device, CDEVConfigurationInstance* configuration,
                                    CompileErrorRecord* error, std::uint32_t flags)
{
    std::unique_lock<std::recursive_mutex> lock(CompileMutex());
    Device = device;
    Configuration = configuration;
    ErrorRecord = error;
    FailureText.clear();
    if (configuration && configuration->DynamicMetering)
        flags |= DynamicMetering;
    flags |= DelayCompensation;
    const PRSDescriptor* type = device ? device->GetDeviceTypeRecord() : nullptr;
    if (type && (type->DescriptorFlags & 0x20))
        flags |= BankedChannels;
    ClearTables();
    ResetGenerator();
    if (!RunFrontEnd(flags) || Cancel)
        return false;
    if (!PreparePrimitiveTables())
        return false;
    AttachCounts();
    struct Release {
        ResourceAllocator* a;
        ~Release() { a->ReleasePrimitiveTables(); }
    } release{this};
    if (!Allocate(flags)) {
        if (flags & NoQuestions)
            return false;
        if (platform::Ui().MessageBox(kRetryWithoutCompensationText, platform::kMbYesNo) !=
            platform::MessageBoxResult::Yes)
            return false;
        flags &= ~static_cast<std::uint32_t>(DelayCompensation);
        if (!Allocate(flags))
            return false;
    }
    if (flags & StopAfterAllocation)
        return true;
    InsertInputPrimitives();
    InsertOutputPrimitives();
    InsertTransferPrimitives();
    if (flags & DelayCompensation)
        InsertDelayPrimitives();
    AttachCounts();
    if (!FailureText.empty() || Cancel)
        return false;
    PrimitiveOrder = PreparedOrder();
    if (!Generate(flags)) {
        if (DramExhausted && !(flags & NoQuestions) && Questions)
            Questions->Ask(kMsgCompilationError, kMsgInsufficientResources, {kDelayMemoryDetail});
        return false;
    }
    return true;
}

void ConfigurationCompiler::AdoptGraph(CompileGraph& graph)
{
    std::unique_lock<std::recursive_mutex> lock(CompileMutex());
    CopyFrom(graph);
    Objects = std::move(graph.Objects);
    Primitives = std::move(graph.Primitives);
    Pins = std::move(graph.Pins);
    Connections = std::move(graph.Connections);
    graph.ResetContext();
    CapturePreparation();
    // Nothing below may reach the design once the worker runs.
    for (auto& object : Objects) {
        object->Instance = nullptr;
        object->Class = nullptr;
    }
    auto forget = [](std::vector<std::unique_ptr<GraphTerminal>>& list) {
        for (auto& t : list)
            t->LayoutWires.clear();
    };
    forget(Pins);
    for (auto& p : Primitives) {
        forget(p->Inputs);
        forget(p->Outputs);
        p->Object = nullptr;
    }
    for (auto& object : Objects) {
        forget(object->Inputs);
        forget(object->Outputs);
    }
    Device = nullptr;
    Configuration = nullptr;
    Library = nullptr;
    ErrorRecord = nullptr;
}

void ConfigurationCompiler::CheckResourcesLocked(std::uint32_t flags)
{
    std::unique_lock<std::recursive_mutex> lock(CompileMutex());
    ApplyPreparation();
    AttachCounts();
    Allocate(flags | DelayCompensation);
    ReleasePrimitiveTables();
    const std::int32_t usage = UsagePercent;
    Reset();
    UsagePercent = usage;
}

namespace {
BackgroundResourceCheck* g_resourceChecker = nullptr;
}

void SetResourceChecker(BackgroundResourceCheck* checker) { g_resourceChecker = checker; }

void CDEVConfigurationInstance::QueueResourceCheck()
{
    if (g_resourceChecker && Device)
        g_resourceChecker->Queue(Device, this);
}

BackgroundResourceCheck::BackgroundResourceCheck(std::function<void(const ResourceCheckResult&)> onResult)
    : onResult_(std::move(onResult)), alive_(std::make_shared<std::atomic<bool>>(true))
{
}

BackgroundResourceCheck::~BackgroundResourceCheck()
{
    alive_->store(false);
    Wait();
}

void BackgroundResourceCheck::Queue(CDEVConfigurationHost* device, CDEVConfigurationInstance* configuration)
{
    if (!device || !configuration)
        return;
    const std::uint32_t flags =
        NoQuestions | StopAfterAllocation | (configuration->DynamicMetering ? DynamicMetering : 0u);
    auto graph = std::make_unique<CompileGraph>();
    ResourceCheckResult result;
    result.Configuration = configuration->Name;
    result.DevicePath = device->GetPath().GetText();
    result.Built = graph->Build(device, configuration, nullptr, flags);
    auto compiler = std::make_shared<ConfigurationCompiler>();
    if (result.Built)
        compiler->AdoptGraph(*graph);
    graph.reset();

    std::lock_guard<std::mutex> threads(threadsLock_);
    workers_.emplace_back([this, compiler, flags, result, alive = alive_, onResult = onResult_]() mutable {
        if (result.Built) {
            std::lock_guard<std::mutex> networkLock(workerLock_);
            compiler->CheckResourcesLocked(flags);
            result.UsagePercent = compiler->UsagePercent;
        }
        compiler.reset();
        platform::Ui().PostToUiThread([alive, result, onResult]() {
            if (alive->load())
                onResult(result);
        });
    });
}

void BackgroundResourceCheck::Wait()
{
    std::vector<std::thread> running;
    {
        std::lock_guard<std::mutex> threads(threadsLock_);
        running.swap(workers_);
    }
    for (auto& t : running)
        t.join();
}

}  // namespace korvalin
