#pragma once

// The first layer of the tests' fixtures: the simulated tool with drivers of one model on its
// line, and the program's link on it with the tool's port open. The window rigs (driverrig.h,
// addonrig.h, firmwarerig.h) build on it; the whole program on the tool is simprogram.h.

#include "drivermodel.h"
#include "serialport.h"
#include "simtool.h"
#include "testtiming.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(SimModel)

class ToolRig {
public:
    // `table`, when given, is the timing in force while the rig lives.
    explicit ToolRig(SimModel model = SimModel::TX3, std::optional<Timing> table = {});
    virtual ~ToolRig();
    ToolRig(const ToolRig&) = delete;
    ToolRig& operator=(const ToolRig&) = delete;

    // A fault on every frame equal to `frame`, for ever unless `times` says otherwise.
    void faultOn(SimFault fault, const QByteArray& frame, int times = -1);
    // The frames the host sent since the rig was made (or since clearFrames()).
    QList<QByteArray> frames() const { return tool.hostFrames(); }
    void clearFrames() { tool.clearRecords(); }

    // A parameter frame from its bytes before the checksum, sealed independently of the
    // program's catalogue.
    static QByteArray frame(std::initializer_list<int> withoutChecksum);
    // A predicate that picks the frames equal to `f`, for fault injection.
    static std::function<bool(const QByteArray&)> is(const QByteArray& f);

    const SimModel model;

private:
    std::optional<ScopedTiming> table; // first made, last gone

public:
    SimTool tool; // outlives the link on it
    std::unique_ptr<SerialPort> port;
};

// The model's name in test rows.
const char* modelName(SimModel model);
