#pragma once

#include "config/CodeGenerator.h"
#include "config/CompileGraph.h"
#include "config/ResourceAllocator.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvalin {

/// @brief The configuration compiler: the front end, the allocator and the code generator
/// around one context. A successful compile leaves the compiled image in `CompiledImage()`.
class ConfigurationCompiler : public CompileGraph, public ResourceAllocator, public CodeGenerator {
public:
    ConfigurationCompiler();
    ~ConfigurationCompiler() override;

    /// Compiles one configuration of the device; false on a front-end, allocation or code
    /// generation failure, or when the cancel flag was set meanwhile.
    bool Compile(CDEVConfigurationHost* device, CDEVConfigurationInstance* configuration, CompileErrorRecord* error,
                 std::uint32_t flags);
    /// Takes over the lists of a graph made by Build (leaving it empty) and what the
    /// allocation needs of the device and library, then forgets every live model object: a
    /// worker thread may allocate it after the design changed. False (FailureText says why)
    /// when the allocation cannot be prepared.
    bool AdoptGraph(CompileGraph& graph);
    /// The allocation of a background check, under the compile mutex.
    void CheckResourcesLocked(std::uint32_t flags);
    /// Empties the context, frees the allocator's tables and the image buffers.
    void Reset();
};

/// The text of the question asked before compiling again without delay compensation.
inline constexpr const char* kRetryWithoutCompensationText =
    "This design will not compile. It may if you remove delay compensation.\nWould you like to try this";
/// The detail line of the report when the delay memory does not fit.
inline constexpr const char* kDelayMemoryDetail = "Cannot compile - try changing delay properties";

/// @brief What a background resource check reports to the configuration window.
struct ResourceCheckResult {
    std::string Configuration;
    std::string DevicePath;
    /// The usage of the best placement in percent; above 100 when nothing fits; none when the
    /// front end refused the configuration, which is not "0 % used".
    std::optional<std::int32_t> UsagePercent;
    /// False when the front end refused the configuration (nothing was allocated).
    bool Built = false;
};

/// @brief Runs resource checks: the graph is built at once on the calling (user-interface)
/// thread, the allocation on one worker thread that takes the checks in the order they were
/// queued, and each result is handed back through the user-interface thread's queue in that
/// same order, so a later check's result is never overwritten by an earlier one's.
class BackgroundResourceCheck {
public:
    explicit BackgroundResourceCheck(std::function<void(const ResourceCheckResult&)> onResult);
    /// Ends the worker after the check it is running; results not yet delivered are dropped.
    ~BackgroundResourceCheck();
    BackgroundResourceCheck(const BackgroundResourceCheck&) = delete;
    BackgroundResourceCheck& operator=(const BackgroundResourceCheck&) = delete;

    void Queue(CDEVConfigurationHost* device, CDEVConfigurationInstance* configuration);
    /// Waits until every queued check has posted its result. Only tests call it.
    void Wait();

private:
    struct Check {
        std::shared_ptr<ConfigurationCompiler> compiler;
        std::uint32_t flags = 0;
        ResourceCheckResult result;
    };
    void Work();

    std::function<void(const ResourceCheckResult&)> onResult_;
    std::shared_ptr<std::atomic<bool>> alive_;
    /// Stands for the network object's lock the worker holds before the compile mutex.
    std::mutex workerLock_;
    std::mutex checksLock_;
    std::condition_variable checksChanged_;
    std::deque<Check> checks_;
    bool checking_ = false;
    bool stopping_ = false;
    /// Started with the first check.
    std::thread worker_;
};

/// The checker the configurations queue their checks with after an edit (none: no checks).
void SetResourceChecker(BackgroundResourceCheck* checker);

}  // namespace korvalin
