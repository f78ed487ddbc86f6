// The least layout of a configuration: boxes, pins and wires, and the walk that feeds them to
// the compile graph.
#include "config/ConfigurationLayout.h"

#include "config/CompileGraph.h"

#include <algorithm>

namespace korvalin {

CCFGObjectBox* CCFGLayoutModel::AddBox(CDEVProcessingObjectInstance* object)
{
    Boxes.push_back(std::make_unique<CCFGObjectBox>());
    Boxes.back()->Object = object;
    return Boxes.back().get();
}

CCFGPin* CCFGLayoutModel::AddPin(int block, std::string name)
{
    Pins.push_back(std::make_unique<CCFGPin>());
    Pins.back()->Block = block;
    Pins.back()->Name = std::move(name);
    return Pins.back().get();
}

namespace {
CDiagramWire* Add(std::vector<std::unique_ptr<CDiagramWire>>& wires, CDiagramWire w)
{
    wires.push_back(std::make_unique<CDiagramWire>(std::move(w)));
    return wires.back().get();
}
}  // namespace

CDiagramWire* CCFGLayoutModel::Wire(CCFGObjectBox* from, std::string fromPort, CCFGObjectBox* to, std::string toPort)
{
    CDiagramWire w;
    w.FromBox = from;
    w.FromPort = std::move(fromPort);
    w.ToBox = to;
    w.ToPort = std::move(toPort);
    return Add(Wires, std::move(w));
}

CDiagramWire* CCFGLayoutModel::Wire(CCFGPin* from, CCFGObjectBox* to, std::string toPort)
{
    CDiagramWire w;
    w.FromPin = from;
    w.ToBox = to;
    w.ToPort = std::move(toPort);
    return Add(Wires, std::move(w));
}

CDiagramWire* CCFGLayoutModel::Wire(CCFGObjectBox* from, std::string fromPort, CCFGPin* to)
{
    CDiagramWire w;
    w.FromBox = from;
    w.FromPort = std::move(fromPort);
    w.ToPin = to;
    return Add(Wires, std::move(w));
}

CDiagramWire* CCFGLayoutModel::Wire(CCFGPin* from, CCFGPin* to)
{
    CDiagramWire w;
    w.FromPin = from;
    w.ToPin = to;
    return Add(Wires, std::move(w));
}

void CCFGLayoutModel::RemoveObject(const CDEVProcessingObjectInstance* object)
{
    auto touches = [object](const std::unique_ptr<CDiagramWire>& w) {
        return (w->FromBox && w->FromBox->Object == object) || (w->ToBox && w->ToBox->Object == object);
    };
    Wires.erase(std::remove_if(Wires.begin(), Wires.end(), touches), Wires.end());
    Boxes.erase(std::remove_if(Boxes.begin(), Boxes.end(), [object](const auto& b) { return b->Object == object; }),
                Boxes.end());
}

bool CCFGLayoutModel::EmitConnections(CompileGraph& graph)
{
    for (auto& box : Boxes)
        box->GraphIndex = graph.AddObject(*box);
    for (auto& pin : Pins) {
        pin->PinIndex = graph.AddPin(*pin);
        if (pin->PinIndex < 0)
            return false;
    }
    for (auto& w : Wires) {
        bool ok = false;
        if (w->FromBox && w->ToBox)
            ok = graph.ConnectObjectToObject(w.get(), w->FromBox->GraphIndex, w->FromPort, w->ToBox->GraphIndex,
                                             w->ToPort);
        else if (w->FromBox && w->ToPin)
            ok = graph.ConnectObjectToPin(w.get(), w->FromBox->GraphIndex, w->FromPort, w->ToPin->PinIndex);
        else if (w->FromPin && w->ToPin)
            ok = graph.ConnectPinToPin(w.get(), w->FromPin->PinIndex, w->ToPin->PinIndex);
        else if (w->FromPin && w->ToBox)
            ok = graph.ConnectPinToObject(w.get(), w->FromPin->PinIndex, w->ToBox->GraphIndex, w->ToPort);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace korvalin
