// The compile driver and the background resource check.
#include "config/ConfigurationCompiler.h"

#include "classlib/PRSDescriptor.h"
#include "config/ConfigurationInstance.h"
#include "platform/UiServices.h"

namespace korvalin {

// Drives a full compile, and runs the allocation alone on a worker thread for resource checks.
// Compile takes one context through front end, allocation, primitive insertion and code
// generation, and stops at the first stage that fails. For a check, Queue builds the graph on the
// calling thread, AdoptGraph moves it into a compiler and cuts its links to the design, and Work
// allocates it and posts the result to the user-interface thread. CompileMutex keeps compiles and
// check allocations apart, while checksLock_ guards the queue with its checking_ and stopping_
// flags.
ConfigurationCompiler::ConfigurationCompiler()
{
    for (auto& cost : FixedCosts)
        for (auto& v : cost)
            v.Clear();
}

ConfigurationCompiler::~ConfigurationCompiler() { ResetContext(); }

// Callers take what they need first: CompileDevice copies the image, and CheckResourcesLocked
// saves UsagePercent, before calling this.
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
    // Stays held while a question is open, so a background allocation waits until the compile
    // returns.
    std::unique_lock<std::recursive_mutex> lock(CompileMutex());
    Device = device;
    Configuration = configuration;
    ErrorRecord = error;
    FailureText.clear();
    if (configuration && configuration->DynamicMetering)
        flags |= DynamicMetering;
    // Each compile first tries with delay compensation, whatever the caller passed; only the retry
    // below drops it.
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
    // Frees the tables on every return from here on, including after Generate. Declared after the
    // lock, it runs before the mutex is released.
    struct Release {
        ResourceAllocator* a;
        ~Release() { a->ReleasePrimitiveTables(); }
    } release{this};
    if (!Allocate(flags)) {
        if (flags & NoQuestions)
            return false;
        // Asked through the compile's questions, which stop it when the device went away while
        // the question was open.
        const bool retry = Questions ? Questions->Confirm(kRetryWithoutCompensationText)
                                     : platform::Ui().MessageBox(kRetryWithoutCompensationText, platform::kMbYesNo) ==
                                           platform::MessageBoxResult::Yes;
        if (!retry || Cancel)
            return false;
        // Clearing the bit also skips InsertDelayPrimitives below, so allocation and insertion
        // agree about compensation.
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
    // The insertion steps' outcome is read from FailureText, which is why it was emptied at the
    // start.
    if (!FailureText.empty() || Cancel)
        return false;
    PrimitiveOrder = PreparedOrder();
    if (!Generate(flags)) {
        // Every failure of code generation is told, whatever the generator ran out of; its
        // reason stays in FailureText for the compile run's list.
        if (!(flags & NoQuestions) && Questions)
            Questions->Ask(kMsgCompilationError, kMsgInsufficientResources, {kDelayMemoryDetail});
        return false;
    }
    return true;
}

bool ConfigurationCompiler::AdoptGraph(CompileGraph& graph)
{
    std::unique_lock<std::recursive_mutex> lock(CompileMutex());
    CopyFrom(graph);
    Objects = std::move(graph.Objects);
    Primitives = std::move(graph.Primitives);
    Pins = std::move(graph.Pins);
    Connections = std::move(graph.Connections);
    graph.ResetContext();
    // Has to come before the pointers below are cleared, because it gathers what the allocation
    // needs of the device and library.
    const bool prepared = CapturePreparation();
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
    return prepared;
}

void ConfigurationCompiler::CheckResourcesLocked(std::uint32_t flags)
{
    std::unique_lock<std::recursive_mutex> lock(CompileMutex());
    ApplyPreparation();
    AttachCounts();
    // The result is not needed: a placement that does not fit shows as a UsagePercent above 100.
    // Compensation is added to match the first attempt in Compile.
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
    // Results already posted find this flag false and are dropped. The callback tests it on the
    // user-interface thread, so destruction belongs on that thread too.
    alive_->store(false);
    {
        std::lock_guard<std::mutex> checks(checksLock_);
        stopping_ = true;
        checks_.clear();
    }
    checksChanged_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void BackgroundResourceCheck::Queue(CDEVConfigurationHost* device, CDEVConfigurationInstance* configuration)
{
    if (!device || !configuration)
        return;
    Check check;
    check.flags = NoQuestions | StopAfterAllocation | (configuration->DynamicMetering ? DynamicMetering : 0u);
    auto graph = std::make_unique<CompileGraph>();
    // Name and path are copied as text, so the result can be delivered after the design has
    // changed.
    check.result.Configuration = configuration->Name;
    check.result.DevicePath = device->GetPath().GetText();
    check.result.Built = graph->Build(device, configuration, nullptr, check.flags);
    check.compiler = std::make_shared<ConfigurationCompiler>();
    // A configuration whose allocation cannot even be prepared counts as not built.
    if (check.result.Built)
        check.result.Built = check.compiler->AdoptGraph(*graph);
    graph.reset();

    {
        std::lock_guard<std::mutex> checks(checksLock_);
        checks_.push_back(std::move(check));
        // Started under checksLock_, so two callers cannot both start a worker; the new thread
        // waits for the lock until the block ends.
        if (!worker_.joinable())
            worker_ = std::thread([this] { Work(); });
    }
    checksChanged_.notify_all();
}

void BackgroundResourceCheck::Work()
{
    std::unique_lock<std::mutex> checks(checksLock_);
    for (;;) {
        checksChanged_.wait(checks, [this] { return stopping_ || !checks_.empty(); });
        if (stopping_)
            return;
        Check check = std::move(checks_.front());
        checks_.pop_front();
        // Set before unlocking; otherwise Wait could see an empty queue and return while this
        // check is still running.
        checking_ = true;
        checks.unlock();
        // A check that was not built skips the allocation but is still posted, with UsagePercent
        // left empty.
        if (check.result.Built) {
            std::lock_guard<std::mutex> networkLock(workerLock_);
            check.compiler->CheckResourcesLocked(check.flags);
            check.result.UsagePercent = check.compiler->UsagePercent;
        }
        check.compiler.reset();
        // Captures copies and not the checker itself, so the posted call stays valid after the
        // checker is destroyed.
        platform::Ui().PostToUiThread([alive = alive_, result = std::move(check.result), onResult = onResult_]() {
            if (alive->load())
                onResult(result);
        });
        checks.lock();
        checking_ = false;
        checksChanged_.notify_all();
    }
}

void BackgroundResourceCheck::Wait()
{
    std::unique_lock<std::mutex> checks(checksLock_);
    // Posted does not mean delivered: onResult may still be waiting in the user-interface thread's
    // queue when this returns.
    checksChanged_.wait(checks, [this] { return checks_.empty() && !checking_; });
}

}  // namespace korvalin
