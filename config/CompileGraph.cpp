// The compile graph: objects, pins, primitive instances and connections of one configuration,
// and the front end that builds and checks it.
#include "config/CompileGraph.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "classlib/ChannelPins.h"
#include "classlib/PrimitiveRecord.h"
#include "config/ConfigurationInstance.h"
#include "config/ConfigurationLayout.h"
#include "config/ProcessingObjectInstance.h"
#include "platform/Profile.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <unordered_set>

namespace korvalin {

namespace {

// The bank base of banked pin numbering: program-wide, guarded by the compile mutex.
std::int32_t g_bankBase = 0;

// The silence source a class's unconnected primitive inputs are fed from.
constexpr std::uint32_t kSilenceClassId = 314;
constexpr std::int32_t kWireThroughPrimitive = 0;
constexpr std::int32_t kInputConditioningPrimitive = 1;

GraphTerminal* FindIn(const std::vector<std::unique_ptr<GraphTerminal>>& inputs,
                      const std::vector<std::unique_ptr<GraphTerminal>>& outputs, const std::string& name)
{
    for (const auto* list : {&inputs, &outputs})
        for (const auto& t : *list)
            if (t->Name == name)
                return t.get();
    return nullptr;
}

void RemoveFrom(std::vector<GraphConnection*>& list, const GraphConnection* c)
{
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

}  // namespace

std::string CompileMessageText(std::int32_t id)
{
    switch (id) {
    case kMsgCompilationError: return "Compilation Error";
    case kMsgCompilationWarning: return "Compilation Warning";
    case kMsgNoInputsWired: return "A processing object has no inputs wired";
    case kMsgNoOutputsWired: return "A processing object has no outputs wired";
    case kMsgSomeInputsUnwired:
        return "A processing object has some inputs unwired - these will be connected to a source of silence.";
    case kMsgSomeOutputsUnwired: return "A processing object has some outputs unwired";
    case kMsgFeedbackPath:
        return "A feedback path links to a processing object - this path will not be delay compensated";
    case kMsgInsufficientResources: return "Insufficient resources for design";
    case kMsgTooManyInputs: return "An output port has more than one input connection";
    default: return {};
    }
}

std::string CompileWarningKey(std::int32_t textId)
{
    std::string key = CompileMessageText(textId);
    std::replace(key.begin(), key.end(), ' ', '_');
    return key;
}

bool IsWarningSuppressed(const platform::Profile& profile, std::int32_t titleId, std::int32_t textId)
{
    return titleId == kMsgCompilationWarning && profile.GetInt("Warnings", CompileWarningKey(textId), 0) != 0;
}

bool CompileQuestions::Confirm(const std::string& text)
{
    return platform::Ui().MessageBox(text, platform::kMbYesNo) == platform::MessageBoxResult::Yes;
}

bool IsOutputClass(std::int32_t kind)
{
    return kind == kTerminalOutput || kind == kTerminalAnalogOutPin || kind == kTerminalChannelOutPin ||
           kind == kTerminalBankedOutPin;
}

GraphTerminal* GraphObject::FindPort(const std::string& name) const { return FindIn(Inputs, Outputs, name); }
GraphTerminal* PrimitiveInstance::FindPort(const std::string& name) const { return FindIn(Inputs, Outputs, name); }

std::recursive_mutex& CompileMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

CompileContext::~CompileContext() = default;

void CompileContext::ResetContext()
{
    Connections.clear();
    Primitives.clear();
    Objects.clear();
    Pins.clear();
    ErrorRecord = nullptr;
    Cancel = 0;
    FailureText.clear();
    // A compiler may be dropped on a worker thread while another builds its graph.
    std::lock_guard<std::recursive_mutex> lock(CompileMutex());
    g_bankBase = 0;
}

void CompileContext::ClearTables()
{
    std::fill(std::begin(BothFetch), std::end(BothFetch), std::uint8_t{0});
    std::fill(std::begin(FetchList), std::end(FetchList), std::int16_t{0});
    std::fill(std::begin(PassThrough), std::end(PassThrough), std::int16_t{0});
    std::fill(std::begin(Duplicate), std::end(Duplicate), std::int16_t{-1});
}

void CompileContext::DeleteConnection(GraphConnection* connection)
{
    if (connection->Source)
        RemoveFrom(connection->Source->Outgoing, connection);
    if (connection->Destination && connection->Destination->Incoming == connection)
        connection->Destination->Incoming = nullptr;
    auto it = std::find_if(Connections.begin(), Connections.end(),
                           [connection](const auto& c) { return c.get() == connection; });
    if (it != Connections.end())
        Connections.erase(it);
}

GraphConnection* CompileContext::MakeConnection(GraphTerminal* source, GraphTerminal* destination,
                                                std::uint8_t compensate)
{
    auto c = std::make_unique<GraphConnection>();
    c->Source = source;
    c->Destination = destination;
    c->Compensate = compensate;
    destination->Incoming = c.get();
    source->Outgoing.push_back(c.get());
    Connections.push_back(std::move(c));
    return Connections.back().get();
}

CompileGraph::CompileGraph()
{
    ResetContext();
    ClearTables();
}

std::int32_t CompileGraph::AddObject(CDEVProcessingObjectInstance* instance)
{
    for (std::size_t i = 0; i < Objects.size(); ++i)
        if (Objects[i]->Instance == instance)
            return static_cast<std::int32_t>(i);
    auto object = std::make_unique<GraphObject>();
    object->Instance = instance;
    object->Class = instance ? instance->GetClass() : nullptr;
    if (object->Class) {
        std::int32_t number = 0;
        for (const auto& port : instance->GetPorts()) {
            auto t = std::make_unique<GraphTerminal>();
            t->Name = Library ? Library->GetString(port->NameId) : std::string{};
            t->Kind = port->IsOutput ? kTerminalOutput : kTerminalInput;
            t->IsOutput = port->IsOutput;
            t->Number = number++;
            (port->IsOutput ? object->Outputs : object->Inputs).push_back(std::move(t));
        }
    }
    Objects.push_back(std::move(object));
    return static_cast<std::int32_t>(Objects.size() - 1);
}

std::int32_t CompileGraph::AddPin(bool outputBlock, const std::string& name)
{
    const bool output = outputBlock;
    std::int32_t index = -1;
    for (int i = 0; i < kChannelPinCount; ++i)
        if (name == ChannelPinName(i, output))
            index = i;
    auto t = std::make_unique<GraphTerminal>();
    t->Name = name;
    t->IsOutput = output ? 1 : 0;
    if (Flags & BankedChannels) {
        t->Kind = output ? kTerminalBankedOutPin : kTerminalBankedInPin;
        t->Number = (index & 7) + g_bankBase;
        // The banked routing tables hold 48 channels: a further bank cannot be compiled.
        if (t->Number >= kBankedChannels) {
            FailureText = "The configuration has more banked channels than the device can route";
            return -1;
        }
        if (output && t->Number % 8 == 7)
            g_bankBase += 8;
    } else {
        const bool channel = index >= 8;
        t->Kind = output ? (channel ? kTerminalChannelOutPin : kTerminalAnalogOutPin)
                         : (channel ? kTerminalChannelInPin : kTerminalAnalogInPin);
        t->Number = index & 7;
    }
    Pins.push_back(std::move(t));
    return static_cast<std::int32_t>(Pins.size() - 1);
}

GraphTerminal* CompileGraph::PinEnd(std::int32_t pin, bool asSource) const
{
    if (pin < 0 || pin >= static_cast<std::int32_t>(Pins.size()))
        return nullptr;
    GraphTerminal* t = Pins[static_cast<std::size_t>(pin)].get();
    const bool banked = (Flags & BankedChannels) != 0;
    const std::int32_t wanted = asSource ? (banked ? kTerminalBankedInPin : kTerminalAnalogInPin)
                                         : (banked ? kTerminalBankedOutPin : kTerminalAnalogOutPin);
    // The channel pins share the class of the analog ones.
    const std::int32_t alternative = asSource ? kTerminalChannelInPin : kTerminalChannelOutPin;
    if (t->Kind == wanted || (!banked && t->Kind == alternative))
        return t;
    return nullptr;
}

bool CompileGraph::Connect(CCFGSignalTag* wire, GraphTerminal* source, GraphTerminal* destination,
                           std::uint8_t compensate)
{
    if (!source || !destination)
        return false;
    if (destination->Incoming) {
        if (!(Flags & NoQuestions)) {
            Ask(kMsgCompilationError, kMsgTooManyInputs, {});
            return false;
        }
        // The new connection replaces the old one, which leaves its source too.
        DeleteConnection(destination->Incoming);
    }
    MakeConnection(source, destination, compensate);
    if (wire && std::find(source->LayoutWires.begin(), source->LayoutWires.end(), wire) == source->LayoutWires.end())
        source->LayoutWires.push_back(wire);
    return true;
}

namespace {
GraphObject* ObjectAt(const std::vector<std::unique_ptr<GraphObject>>& objects, std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(objects.size()))
        return nullptr;
    return objects[static_cast<std::size_t>(index)].get();
}
GraphTerminal* PortOf(GraphObject* object, const std::string& name)
{
    return object ? object->FindPort(name) : nullptr;
}
}  // namespace

bool CompileGraph::ConnectObjectToObject(CCFGSignalTag* wire, std::int32_t from, const std::string& fromPort,
                                         std::int32_t to, const std::string& toPort)
{
    return Connect(wire, PortOf(ObjectAt(Objects, from), fromPort), PortOf(ObjectAt(Objects, to), toPort), 1);
}

bool CompileGraph::ConnectObjectToPin(CCFGSignalTag* wire, std::int32_t from, const std::string& fromPort,
                                      std::int32_t pin)
{
    return Connect(wire, PortOf(ObjectAt(Objects, from), fromPort), PinEnd(pin, false), 1);
}

bool CompileGraph::ConnectPinToPin(CCFGSignalTag* wire, std::int32_t fromPin, std::int32_t toPin)
{
    return Connect(wire, PinEnd(fromPin, true), PinEnd(toPin, false), 1);
}

bool CompileGraph::ConnectPinToObject(CCFGSignalTag* wire, std::int32_t pin, std::int32_t to,
                                      const std::string& toPort)
{
    return Connect(wire, PinEnd(pin, true), PortOf(ObjectAt(Objects, to), toPort), 1);
}

std::string CompileContext::UnevaluablePrimitiveText(const ClassDescriptor* cls) const
{
    return "The class library cannot evaluate a primitive of class \"" +
           (cls && Library ? Library->GetString(cls->NameId) : std::string{"(compiler)"}) + "\"";
}

PrimitiveInstance* CompileContext::MakePrimitiveInstance(const PrimitiveRecord& record, GraphObject* object,
                                                       std::uint32_t key, std::uint32_t useIndex)
{
    auto p = std::make_unique<PrimitiveInstance>();
    p->PrimitiveId = record.PrimitiveId;
    p->Object = object;
    p->ObjectKey = key;
    p->UseIndex = useIndex;
    const OptionSettings* settings = object ? static_cast<const OptionSettings*>(object->Instance) : nullptr;
    const ClassDescriptor* cls = object ? object->Class : nullptr;
    try {
        std::int32_t number = 0;
        for (const auto& group : record.Ports) {
            std::int32_t first = 0, last = 0;
            group->GetIndexRange(first, last, settings, cls, &record, key, useIndex);
            for (std::int32_t i = first; i <= last && i - first < 0x10000; ++i) {
                auto t = std::make_unique<GraphTerminal>();
                t->Name = Library ? Library->GetString(static_cast<std::uint16_t>(group->NameId + i)) : std::string{};
                t->Owner = p.get();
                t->Number = number++;
                t->Kind = group->IsOutput ? kTerminalOutput : kTerminalInput;
                t->IsOutput = group->IsOutput;
                (group->IsOutput ? p->Outputs : p->Inputs).push_back(std::move(t));
            }
        }
        std::int32_t position = 0, length = 0;
        if (cls && object->Instance)
            cls->GetCoefficientBase(settings, key, static_cast<std::uint16_t>(useIndex), position, length);
        for (const auto& parameter : record.Parameters) {
            const std::int32_t value = parameter.Value.Evaluate(settings, cls, &record, key, useIndex);
            if (parameter.Kind != PrimitiveRecord::kValueBlock) {
                p->ParameterWords.push_back(value);
            } else {
                // The block length comes from the library: it is checked against what an
                // instance holds before a word is taken.
                if (value < 0 || value > PrimitiveInstance::kMaxParameterWords -
                                             static_cast<std::int32_t>(p->ParameterWords.size())) {
                    FailureText = "A primitive of class \"" + (cls && Library ? Library->GetString(cls->NameId) : "") +
                                  "\" needs more parameter words than an instance holds";
                    return nullptr;
                }
                for (std::int32_t i = 0; i < value; ++i) {
                    float f = 0.0F;
                    const std::size_t at = static_cast<std::size_t>(position) + static_cast<std::size_t>(i);
                    if (object && object->Instance && position >= 0 && at < object->Instance->Coefficients.size())
                        f = std::bit_cast<float>(object->Instance->Coefficients[at]);
                    // The bits come from a design file: a NaN or an infinity has no fixed-point
                    // word, and a guess would play something the user never chose.
                    if (!std::isfinite(f)) {
                        FailureText = "The processing object " + object->Instance->GetPath().GetText() +
                                      " holds a coefficient that is not a finite number";
                        return nullptr;
                    }
                    const double scaled = std::trunc(static_cast<double>(f) * 0x7FFFFF);
                    p->ParameterWords.push_back(
                        static_cast<std::int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0)));
                }
                position += value;
            }
            if (static_cast<std::int32_t>(p->ParameterWords.size()) > PrimitiveInstance::kMaxParameterWords) {
                FailureText = "A primitive needs more parameter words than an instance holds";
                return nullptr;
            }
        }
        p->Amounts = EvaluatePrimitiveAmounts(record, settings, cls, key, useIndex, false);
        p->SharedAmounts = EvaluatePrimitiveAmounts(record, settings, cls, key, useIndex, true);
    } catch (const CPRSException&) {
        FailureText = UnevaluablePrimitiveText(cls);
        return nullptr;
    }
    Primitives.push_back(std::move(p));
    return Primitives.back().get();
}

std::int32_t CompileGraph::AddPrimitiveInstance(GraphObject* object, const PrimitiveUseRecord& use)
{
    const PrimitiveRecord* record = Library ? Library->FindPrimitive(use.PrimitiveId) : nullptr;
    if (!record) {
        FailureText = "The class library has no primitive " + std::to_string(use.PrimitiveId);
        return -1;
    }
    if (!MakePrimitiveInstance(*record, object, use.Key, use.UseIndex))
        return -1;
    return static_cast<std::int32_t>(Primitives.size() - 1);
}

PrimitiveInstance* CompileGraph::FindPrimitive(GraphObject* object, std::uint32_t key, std::uint32_t index) const
{
    for (const auto& p : Primitives)
        if (p->Object == object && p->ObjectKey == key && p->UseIndex == index)
            return p.get();
    return nullptr;
}

CompileGraph::Expanded CompileGraph::ConnectExpanded(GraphTerminal* source, GraphTerminal* destination,
                                                     std::uint8_t compensate)
{
    if (!source || !destination)
        return Expanded::NoEnd;
    return Connect(nullptr, source, destination, compensate) ? Expanded::Made : Expanded::Refused;
}

CompileGraph::Expanded
CompileGraph::ConnectPrimitiveToPrimitive(GraphObject* object, std::uint32_t keyA, std::uint32_t indexA,
                                          const std::string& portA, std::uint32_t keyB, std::uint32_t indexB,
                                          const std::string& portB, std::uint8_t compensate)
{
    PrimitiveInstance* a = FindPrimitive(object, keyA, indexA);
    PrimitiveInstance* b = FindPrimitive(object, keyB, indexB);
    return ConnectExpanded(a ? a->FindPort(portA) : nullptr, b ? b->FindPort(portB) : nullptr, compensate);
}

CompileGraph::Expanded CompileGraph::ConnectPrimitiveToObjectPort(GraphObject* object, std::uint32_t key,
                                                                  std::uint32_t index,
                                                                  const std::string& primitivePort,
                                                                  const std::string& objectPort,
                                                                  std::uint8_t compensate)
{
    PrimitiveInstance* p = FindPrimitive(object, key, index);
    return ConnectExpanded(p ? p->FindPort(primitivePort) : nullptr, PortOf(object, objectPort), compensate);
}

CompileGraph::Expanded CompileGraph::ConnectObjectPortToPrimitive(GraphObject* object,
                                                                  const std::string& objectPort,
                                                                  std::uint32_t key, std::uint32_t index,
                                                                  const std::string& primitivePort,
                                                                  std::uint8_t compensate)
{
    PrimitiveInstance* p = FindPrimitive(object, key, index);
    return ConnectExpanded(PortOf(object, objectPort), p ? p->FindPort(primitivePort) : nullptr, compensate);
}

int CompileGraph::Ask(std::int32_t titleId, std::int32_t textId, const std::string& objectPath)
{
    int answer = kAnswerOk;
    if (Questions)
        answer = Questions->Ask(titleId, textId,
                                {DeviceLabel, ConfigurationLabel, "Processing object: " + objectPath});
    if (answer == kAnswerFaultWizard && ErrorRecord) {
        ErrorRecord->HasError = 1;
        ErrorRecord->Device = DevicePath;
        ErrorRecord->Configuration = ConfigurationName;
        ErrorRecord->ProcessingObject = objectPath;
        ErrorRecord->MessageId = textId;
    }
    return answer;
}

void CompileGraph::DetachObject(GraphObject* object)
{
    for (auto* list : {&object->Inputs, &object->Outputs})
        for (auto& t : *list) {
            if (t->Incoming)
                DeleteConnection(t->Incoming);
            while (!t->Outgoing.empty())
                DeleteConnection(t->Outgoing.front());
        }
}

bool CompileGraph::CheckObjects()
{
    constexpr std::int32_t kNothingWired = 0xFFFF;
    for (std::size_t i = 0; i < Objects.size(); ++i) {
        GraphObject* object = Objects[i].get();
        std::int32_t inputs = 0, outputs = 0;
        for (const auto& t : object->Inputs)
            inputs += t->Incoming ? 0 : 1;
        for (const auto& t : object->Outputs)
            outputs += t->Outgoing.empty() ? 1 : 0;
        if (inputs != 0 && inputs == static_cast<std::int32_t>(object->Inputs.size()))
            inputs = kNothingWired;
        if (outputs != 0 && outputs == static_cast<std::int32_t>(object->Outputs.size()))
            outputs = kNothingWired;
        if (inputs == 0 && outputs == 0)
            continue;
        if (Flags & NoQuestions) {
            if (inputs == kNothingWired || outputs == kNothingWired) {
                DetachObject(object);
                Objects.erase(Objects.begin() + static_cast<std::ptrdiff_t>(i));
                i = static_cast<std::size_t>(-1);  // start again from the first object
            }
            continue;
        }
        const std::string path = object->Instance ? object->Instance->GetPath().GetText() : std::string{};
        if (inputs == kNothingWired) {
            Ask(kMsgCompilationError, kMsgNoInputsWired, path);
            return false;
        }
        if (inputs > 0) {
            const int answer = Ask(kMsgCompilationWarning, kMsgSomeInputsUnwired, path);
            if (answer == kAnswerCancel || answer == kAnswerFaultWizard)
                return false;
        }
        if (outputs == kNothingWired) {
            Ask(kMsgCompilationError, kMsgNoOutputsWired, path);
            return false;
        }
        if (outputs > 0) {
            const int answer = Ask(kMsgCompilationWarning, kMsgSomeOutputsUnwired, path);
            if (answer == kAnswerCancel || answer == kAnswerFaultWizard)
                return false;
        }
    }
    return true;
}

bool CompileGraph::ExpandObjects()
{
    for (std::size_t i = 0; i < Objects.size(); ++i) {
        GraphObject* object = Objects[i].get();
        if (object->Instance && !object->Instance->ExpandIntoCompileGraph(*this, *object)) {
            if (FailureText.empty())
                FailureText = "The processing object " + object->Instance->GetPath().GetText() +
                              " cannot be expanded into primitives";
            return false;
        }
    }
    return true;
}

namespace {
// The port passes its signal straight on: its outgoing connections start at the source of its
// incoming one (or are dropped when nothing feeds it).
void Bypass(CompileContext& context, GraphTerminal* port)
{
    if (GraphConnection* in = port->Incoming) {
        GraphTerminal* source = in->Source;
        context.DeleteConnection(in);
        for (GraphConnection* out : port->Outgoing) {
            out->Source = source;
            source->Outgoing.push_back(out);
        }
        port->Outgoing.clear();
        source->LayoutWires.insert(source->LayoutWires.end(), port->LayoutWires.begin(), port->LayoutWires.end());
    } else {
        while (!port->Outgoing.empty())
            context.DeleteConnection(port->Outgoing.front());
    }
}
}  // namespace

void CompileGraph::RemoveWireThroughs()
{
    for (std::size_t i = 0; i < Primitives.size();) {
        PrimitiveInstance* p = Primitives[i].get();
        if (p->PrimitiveId != kWireThroughPrimitive) {
            ++i;
            continue;
        }
        GraphTerminal* in = p->Inputs.empty() ? nullptr : p->Inputs.front().get();
        GraphTerminal* out = p->Outputs.empty() ? nullptr : p->Outputs.front().get();
        if (in && out && in->Incoming && !out->Incoming) {
            GraphConnection* c = in->Incoming;
            in->Incoming = nullptr;
            c->Destination = out;
            out->Incoming = c;
        }
        for (auto* list : {&p->Inputs, &p->Outputs})
            for (auto& t : *list) {
                if (t.get() == out)
                    Bypass(*this, t.get());
                else {
                    if (t->Incoming)
                        DeleteConnection(t->Incoming);
                    while (!t->Outgoing.empty())
                        DeleteConnection(t->Outgoing.front());
                }
            }
        Primitives.erase(Primitives.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CompileGraph::BypassObjectPorts()
{
    for (auto& object : Objects)
        for (auto* list : {&object->Inputs, &object->Outputs})
            for (auto& t : *list)
                Bypass(*this, t.get());
}

void CompileGraph::FeedSilence()
{
    for (std::int32_t n = 0; n < 2; ++n) {
        auto t = std::make_unique<GraphTerminal>();
        t->Kind = kTerminalSilence;
        t->Number = n;
        t->IsOutput = 1;
        Pins.push_back(std::move(t));
    }
    GraphTerminal* silence0 = Pins[Pins.size() - 2].get();
    GraphTerminal* silence1 = Pins[Pins.size() - 1].get();
    for (auto& p : Primitives) {
        const bool silenceClass = p->Object && p->Object->Class &&
                                  p->Object->Class->GetObjectClassId(p->ObjectKey) == kSilenceClassId;
        for (auto& in : p->Inputs)
            if (!in->Incoming)
                MakeConnection(silenceClass ? silence1 : silence0, in.get(), 1);
    }
}

bool CompileGraph::WalkUpstream(GraphTerminal* terminal, GraphConnection* tested, std::int32_t stamp)
{
    // Explored instances that led to nothing need no second walk; without this a graph of
    // many joins would be walked once per path.
    while (terminal->Incoming) {
        GraphConnection* c = terminal->Incoming;
        if (c == tested)
            return true;
        if (c->Feedback)
            return false;
        terminal = c->Source;
    }
    if (!IsOutputClass(terminal->Kind) || !terminal->Owner)
        return false;
    PrimitiveInstance* owner = terminal->Owner;
    if (owner->PathMark == stamp)
        return true;
    if (owner->PathMark == -stamp)
        return false;
    for (auto& in : owner->Inputs)
        if (in->Incoming == tested)
            return true;
    owner->PathMark = stamp;
    for (auto& in : owner->Inputs)
        if (WalkUpstream(in.get(), tested, stamp)) {
            owner->PathMark = 0;
            return true;
        }
    owner->PathMark = -stamp;  // explored: nothing upstream closes the loop
    return false;
}

bool CompileGraph::MarkFeedback()
{
    std::int32_t stamp = 0;
    for (std::size_t i = 0; i < Connections.size(); ++i) {
        GraphConnection* c = Connections[i].get();
        if (c->Source->Kind != kTerminalOutput || c->Destination->Kind != kTerminalInput)
            continue;
        ++stamp;
        c->Feedback = WalkUpstream(c->Source, c, stamp) ? 1 : 0;
        for (auto& p : Primitives)
            p->PathMark = 0;
        if (!c->Feedback || (Flags & NoQuestions))
            continue;
        const PrimitiveInstance* owner = c->Source->Owner ? c->Source->Owner : c->Destination->Owner;
        const std::string path = owner && owner->Object && owner->Object->Instance
                                     ? owner->Object->Instance->GetPath().GetText()
                                     : std::string{};
        const int answer = Ask(kMsgCompilationWarning, kMsgFeedbackPath, path);
        if (answer == kAnswerCancel || answer == kAnswerFaultWizard)
            return false;
    }
    return true;
}

bool CompileGraph::InsertInputConditioning()
{
    const PrimitiveRecord* record = Library ? Library->FindPrimitive(kInputConditioningPrimitive) : nullptr;
    if (!record) {
        FailureText = "The class library has no input conditioning primitive";
        return false;
    }
    std::vector<GraphConnection*> fromAnalog;
    for (auto& c : Connections)
        if (c->Source->Kind == kTerminalAnalogInPin)
            fromAnalog.push_back(c.get());
    for (GraphConnection* c : fromAnalog) {
        PrimitiveInstance* p = MakePrimitiveInstance(*record, nullptr, 0, 0);
        if (!p || p->Inputs.empty() || p->Outputs.empty()) {
            FailureText = "The input conditioning primitive has no input or output";
            return false;
        }
        p->ParameterWords = {0x00F00001, 0x00000000, 0x000FFFFF, 0x00000000, 0x00F0008A};
        GraphTerminal* pin = c->Source;
        RemoveFrom(pin->Outgoing, c);
        c->Source = p->Outputs.front().get();
        c->Source->Outgoing.push_back(c);
        MakeConnection(pin, p->Inputs.front().get(), 1)->Feedback = 0;
    }
    return true;
}

bool CompileGraph::ExtractPassThroughs()
{
    std::fill(std::begin(PassThrough), std::end(PassThrough), std::int16_t{63});
    for (bool found = true; found;) {
        found = false;
        for (auto& c : Connections)
            if (c->Source->Kind == kTerminalBankedInPin && c->Destination->Kind == kTerminalBankedOutPin) {
                PassThrough[c->Destination->Number] = static_cast<std::int16_t>(c->Source->Number);
                for (GraphTerminal* t : {c->Source, c->Destination}) {
                    t->Processor = 2;
                    t->Address = 0;
                    for (CCFGSignalTag* w : t->LayoutWires)
                        w->SignalLocation = 2u << 24;
                }
                DeleteConnection(c.get());
                found = true;
                break;
            }
    }
    for (std::size_t i = 0; i < Connections.size();) {
        GraphConnection* c = Connections[i].get();
        if (c->Destination->Kind != kTerminalBankedOutPin) {
            ++i;
            continue;
        }
        GraphTerminal* source = c->Source;
        if (source->PassThroughNumber == -1) {
            source->PassThroughNumber = c->Destination->Number;
            ++i;
        } else if (source->PassThroughNumber != c->Destination->Number) {
            Duplicate[c->Destination->Number] = static_cast<std::int16_t>(source->PassThroughNumber);
            DeleteConnection(c);
        } else {
            ++i;
        }
    }
    return true;
}

bool CompileGraph::RunFrontEnd(std::uint32_t flags)
{
    if (!Library)
        Library = GetDesignLibrary();
    ConfigurationName = Configuration ? Configuration->Name : std::string{};
    ConfigurationLabel = "Configuration: " + ConfigurationName;
    DevicePath = Device ? Device->GetPath().GetText() : std::string{};
    DeviceLabel = "Device: " + DevicePath;
    Flags = flags;

    CCFGLayout* layout = Layout ? Layout : (Configuration ? Configuration->Layout.get() : nullptr);
    if (!layout || !layout->EmitConnections(*this))
        return false;
    if (!CheckObjects() || !ExpandObjects())
        return false;
    RemoveWireThroughs();
    BypassObjectPorts();
    FeedSilence();
    if (!MarkFeedback())
        return false;
    if (Device && Device->TestTypeFlag10Option() && !InsertInputConditioning())
        return false;
    if ((Flags & BankedChannels) && !(Flags & DynamicMetering))
        ExtractPassThroughs();
    return true;
}

bool CompileGraph::Build(CDEVConfigurationHost* device, CDEVConfigurationInstance* configuration,
                         CompileErrorRecord* error, std::uint32_t flags)
{
    std::unique_lock<std::recursive_mutex> lock(CompileMutex());
    Device = device;
    Configuration = configuration;
    ErrorRecord = error;
    ClearTables();
    const PRSDescriptor* type = device ? device->GetDeviceTypeRecord() : nullptr;
    const bool banked = type && (type->DescriptorFlags & 0x20);
    return RunFrontEnd(flags | (banked ? 6u : 4u));
}

void CompileGraph::CopyFrom(const CompileGraph& other)
{
    Device = other.Device;
    Configuration = other.Configuration;
    Library = other.Library;
    ConfigurationName = other.ConfigurationName;
    ConfigurationLabel = other.ConfigurationLabel;
    DevicePath = other.DevicePath;
    DeviceLabel = other.DeviceLabel;
    Flags = other.Flags;
    ErrorRecord = other.ErrorRecord;
}

}  // namespace korvalin
