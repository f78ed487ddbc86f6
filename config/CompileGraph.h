#pragma once

#include "config/ResourceVector.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvalin::platform {
class Profile;
}

namespace korvalin {

class CCFGLayout;
class CDEVConfigurationInstance;
class CDEVConfigurationHost;
class CDEVProcessingObjectInstance;
class ClassDescriptor;
class PrimitiveRecord;
class PrimitiveUseRecord;
class PRSInfo;
struct CCFGSignalTag;
struct PrimitiveInstance;
struct GraphConnection;

/// What a compile may do and must do.
enum CompileFlags : std::uint32_t {
    NoQuestions = 0x01,
    BankedChannels = 0x02,
    DelayCompensation = 0x04,
    StopAfterAllocation = 0x08,
    DynamicMetering = 0x10,
};

/// Message numbers of the compile-error report.
enum CompileMessage : std::int32_t {
    kMsgCompilationError = 146,
    kMsgCompilationWarning = 147,
    kMsgNoInputsWired = 148,
    kMsgNoOutputsWired = 149,
    kMsgSomeInputsUnwired = 150,
    kMsgSomeOutputsUnwired = 151,
    kMsgFeedbackPath = 152,
    kMsgInsufficientResources = 153,
    kMsgTooManyInputs = 159,
};

/// The answers of the compile-error report.
enum CompileAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerFaultWizard = 3 };

/// @brief Filled by the compiler when the user asks the fault wizard about a compile error.
struct CompileErrorRecord {
    std::uint8_t HasError = 0;
    std::string Device;
    std::string Configuration;
    std::string ProcessingObject;
    std::int32_t MessageId = 0;
    /// What the compiler said of a failure that no message number names (empty otherwise).
    std::string FailureText;
};

/// @brief Where the compiler asks the user about errors and warnings (the compile-error report
/// on the user-interface side; a script in tests).
class CompileQuestions {
public:
    virtual ~CompileQuestions() = default;
    /// An error (title 146) or warning (147) with its text number and detail lines; answers
    /// kAnswerOk, kAnswerCancel or kAnswerFaultWizard.
    virtual int Ask(std::int32_t titleId, std::int32_t textId, const std::vector<std::string>& details) = 0;
    /// A yes/no question of the compiler's own (whether to compile again without delay
    /// compensation); true on Yes. By default the program's message box.
    virtual bool Confirm(const std::string& text);
};

/// The message texts by number ("Compilation Error" ...); empty for an unknown number.
std::string CompileMessageText(std::int32_t id);

/// The profile key of a warning: its message text with every blank replaced by "_".
std::string CompileWarningKey(std::int32_t textId);

/// Whether the user chose never to see this warning again (a non-zero value under its key in
/// the profile section "Warnings"); errors are never suppressed.
bool IsWarningSuppressed(const platform::Profile& profile, std::int32_t titleId, std::int32_t textId);

/// Terminal kinds.
enum TerminalKind : std::int32_t {
    kTerminalInput = 0,
    kTerminalOutput = 1,
    kTerminalAnalogInPin = 2,
    kTerminalChannelInPin = 3,
    kTerminalBankedInPin = 4,
    kTerminalAnalogOutPin = 5,
    kTerminalChannelOutPin = 6,
    kTerminalBankedOutPin = 7,
    kTerminalSilence = 8,
};

/// True for the output class of terminal kinds (1, 5, 6, 7).
bool IsOutputClass(std::int32_t kind);

/// @brief A port of an object or primitive instance, a configuration pin or a silence source.
struct GraphTerminal {
    struct DelayTap {
        std::int32_t Delay = 0;
        std::int32_t Processor = 0;
        GraphTerminal* Output = nullptr;
    };
    /// The tags of the layout wires this terminal's signal runs on.
    std::vector<CCFGSignalTag*> LayoutWires;
    std::int32_t Processor = 0;
    std::int32_t Address = 0;
    std::int32_t SourceOrTargetAddress = 0;
    std::int32_t VisitStamp = -1;
    std::string Name;
    PrimitiveInstance* Owner = nullptr;
    GraphConnection* Incoming = nullptr;
    std::vector<GraphConnection*> Outgoing;
    std::int32_t Kind = kTerminalInput;
    std::int32_t IsOutput = 0;
    std::int32_t Number = 0;
    std::int32_t PassThroughNumber = -1;
    GraphTerminal* Transfer = nullptr;
    std::uint8_t TransferCounted = 0;
    std::int32_t DelayTapCount = 0;
    DelayTap DelayTaps[16];
};

/// @brief One edge of the compile graph.
struct GraphConnection {
    std::uint8_t DestIo = 0;
    std::uint8_t SourceIo = 0;
    std::int32_t ArrivalDelay = 0;
    std::int32_t CompensationDelay = 0;
    std::int32_t SourceProcessor = 0;
    std::int32_t DestProcessor = 0;
    GraphTerminal* Source = nullptr;
    GraphTerminal* Destination = nullptr;
    std::uint8_t Feedback = 0;
    std::uint8_t Compensate = 0;
};

/// @brief One processing object of the configuration with its ports.
struct GraphObject {
    std::vector<std::unique_ptr<GraphTerminal>> Inputs;
    std::vector<std::unique_ptr<GraphTerminal>> Outputs;
    const ClassDescriptor* Class = nullptr;
    CDEVProcessingObjectInstance* Instance = nullptr;
    /// The port of that name, inputs first; null when none.
    GraphTerminal* FindPort(const std::string& name) const;
};

/// @brief One DSP primitive placed by a processing object or by the compiler.
struct PrimitiveInstance {
    /// The parameter words one instance may hold.
    static constexpr std::int32_t kMaxParameterWords = 1500;

    std::vector<std::int32_t> ParameterWords;
    ResourceVector Amounts;
    ResourceVector SharedAmounts;
    std::int32_t PrimitiveId = 0;
    GraphObject* Object = nullptr;
    std::int32_t Group = -1;
    std::uint32_t ObjectKey = 0;
    std::uint32_t UseIndex = 0;
    std::vector<std::unique_ptr<GraphTerminal>> Inputs;
    std::vector<std::unique_ptr<GraphTerminal>> Outputs;
    std::int32_t* CountOn[2] = {nullptr, nullptr};
    std::int32_t Processor = -1;
    std::int32_t XCoefficientBase = 0, YBlockBase = 0, DramAddress = 0, XStateBase = 0, YTerminalBase = 0;
    std::int32_t Order = 0, SequenceNumber = 0;
    std::int32_t InstanceNumber = -1, PairNumber = -1;
    std::int32_t PathMark = 0;
    /// Its entry in the placement search's tables while an allocation runs, else -1.
    std::int32_t SearchIndex = -1;
    std::uint8_t Numbered = 0, Visited = 0, Late = 0;
    /// The port of that name, inputs first; null when none.
    GraphTerminal* FindPort(const std::string& name) const;
};

/// The primitives the compiler adds itself, whose costs it counts (an instance vector and a
/// shared vector each).
enum FixedCost : int {
    kCostAnalogInput,
    kCostAnalogOutput,
    kCostChannelInput,
    kCostChannelOutput,
    kCostTransferOut,
    kCostTransferIn,
    kCostShortDelay,
    kCostLongDelay,
    kCostPool3,
    kCostPool4,
    kCostPool5,
    kCostPool6,
    kCostMetering,
    kFixedCostCount
};

/// The one program-wide mutex every compile, graph build and resource check holds.
std::recursive_mutex& CompileMutex();

/// @brief What every stage of the compiler shares.
class CompileContext {
public:
    CompileContext() = default;
    CompileContext(const CompileContext&) = delete;
    CompileContext& operator=(const CompileContext&) = delete;
    virtual ~CompileContext();

    /// Empties the lists, forgets the error record and the cancel flag and restarts the bank
    /// numbering of pins.
    void ResetContext();
    /// Both-fetch flags, fetch list and pass-through table 0, duplicate table -1.
    void ClearTables();
    /// Takes the connection out of both ends and of the list, and deletes it.
    void DeleteConnection(GraphConnection* connection);
    /// A connection from source to destination, registered at both ends.
    GraphConnection* MakeConnection(GraphTerminal* source, GraphTerminal* destination, std::uint8_t compensate);
    /// Makes a primitive instance of that record (no graph object when `object` is null);
    /// null, with FailureText set, when its parameters or resources cannot be evaluated or
    /// its parameter words exceed what an instance holds.
    PrimitiveInstance* MakePrimitiveInstance(const PrimitiveRecord& record, GraphObject* object, std::uint32_t key,
                                             std::uint32_t useIndex);
    /// The failure text of a primitive the class library cannot evaluate, naming its class
    /// ("(compiler)" for the primitives the compiler itself inserts, which have none).
    std::string UnevaluablePrimitiveText(const ClassDescriptor* cls) const;

    std::unique_lock<std::recursive_mutex> CompileLock;
    CompileErrorRecord* ErrorRecord = nullptr;
    std::vector<std::unique_ptr<GraphObject>> Objects;
    std::vector<std::unique_ptr<PrimitiveInstance>> Primitives;
    std::vector<std::unique_ptr<GraphTerminal>> Pins;
    std::vector<std::unique_ptr<GraphConnection>> Connections;
    std::uint16_t ProcessorCount = 2;
    std::uint8_t BothFetch[48] = {};
    std::int16_t FetchList[48] = {};
    std::int16_t PassThrough[48] = {};
    std::int16_t Duplicate[48] = {};
    std::uint8_t Cancel = 0;
    CDEVConfigurationHost* Device = nullptr;
    CDEVConfigurationInstance* Configuration = nullptr;
    /// The class library the objects come from.
    const PRSInfo* Library = nullptr;
    /// Where errors and warnings are asked; null answers every warning with Ok.
    CompileQuestions* Questions = nullptr;
    /// Set when the front end failed for a reason the compile-error report does not carry
    /// (an expression the library cannot evaluate, a table overflow ...).
    std::string FailureText;
    /// [cost][0] per instance, [cost][1] once per processor that runs it.
    ResourceVector FixedCosts[kFixedCostCount][2];
};

/// The banked channels the routing tables hold.
inline constexpr std::int32_t kBankedChannels = 48;

/// @brief The front end: builds the compile graph of a configuration and checks it.
class CompileGraph : public virtual CompileContext {
public:
    CompileGraph();

    // Fed by the layout walk.
    /// The graph index of the object, added when new.
    std::int32_t AddObject(CDEVProcessingObjectInstance* object);
    /// A pin of the configuration's output block (`outputBlock`) or input block, by its name
    /// ("In1" ... "Channel8 Out"); -1 when the graph cannot take it.
    std::int32_t AddPin(bool outputBlock, const std::string& name);
    bool ConnectObjectToObject(CCFGSignalTag* wire, std::int32_t from, const std::string& fromPort, std::int32_t to,
                               const std::string& toPort);
    bool ConnectObjectToPin(CCFGSignalTag* wire, std::int32_t from, const std::string& fromPort, std::int32_t pin);
    bool ConnectPinToPin(CCFGSignalTag* wire, std::int32_t fromPin, std::int32_t toPin);
    bool ConnectPinToObject(CCFGSignalTag* wire, std::int32_t pin, std::int32_t to, const std::string& toPort);

    // Fed by the processing objects while they expand.
    std::int32_t AddPrimitiveInstance(GraphObject* object, const PrimitiveUseRecord& use);
    /// What became of a connection of an implementation: made; left out because an end is
    /// missing (a port its options switch off); or refused, the user told why.
    enum class Expanded { Made, NoEnd, Refused };
    Expanded ConnectPrimitiveToPrimitive(GraphObject* object, std::uint32_t keyA, std::uint32_t indexA,
                                         const std::string& portA, std::uint32_t keyB, std::uint32_t indexB,
                                         const std::string& portB, std::uint8_t compensate);
    Expanded ConnectPrimitiveToObjectPort(GraphObject* object, std::uint32_t key, std::uint32_t index,
                                          const std::string& primitivePort, const std::string& objectPort,
                                          std::uint8_t compensate);
    Expanded ConnectObjectPortToPrimitive(GraphObject* object, const std::string& objectPort,
                                          std::uint32_t key, std::uint32_t index,
                                          const std::string& primitivePort, std::uint8_t compensate);

    /// The front end; true when the graph may be allocated.
    bool RunFrontEnd(std::uint32_t flags);
    /// The front end of a background check, under the compile mutex.
    bool Build(CDEVConfigurationHost* device, CDEVConfigurationInstance* configuration, CompileErrorRecord* error,
               std::uint32_t flags);
    /// Takes device, configuration, texts, flags and error record from another graph.
    void CopyFrom(const CompileGraph& other);

    std::uint32_t Flags = 0;
    std::string ConfigurationName;
    std::string ConfigurationLabel;
    std::string DevicePath;
    std::string DeviceLabel;
    /// The layout the walk reads; the configuration's own when null.
    CCFGLayout* Layout = nullptr;

private:
    bool Connect(CCFGSignalTag* wire, GraphTerminal* source, GraphTerminal* destination, std::uint8_t compensate);
    Expanded ConnectExpanded(GraphTerminal* source, GraphTerminal* destination, std::uint8_t compensate);
    GraphTerminal* PinEnd(std::int32_t pin, bool asSource) const;
    PrimitiveInstance* FindPrimitive(GraphObject* object, std::uint32_t key, std::uint32_t index) const;
    /// Asks the report; a warning answers Ok when nobody asks. Fills the error record on
    /// the fault wizard.
    int Ask(std::int32_t titleId, std::int32_t textId, const std::string& objectPath);
    bool CheckObjects();
    bool ExpandObjects();
    void RemoveWireThroughs();
    void BypassObjectPorts();
    void FeedSilence();
    bool MarkFeedback();
    bool WalkUpstream(GraphTerminal* terminal, GraphConnection* tested, std::int32_t stamp);
    bool InsertInputConditioning();
    bool ExtractPassThroughs();
    void DetachObject(GraphObject* object);
};

}  // namespace korvalin
