#pragma once

#include "addonfunctionswin.h"
#include "serialport.h"
#include "simtool.h"
#include "testsupport.h"

#include <QPushButton>
#include <memory>

// The add-on dialog on a simulated tool, shown, with scripted prompts and a shortened
// timing table (restored when the rig goes).
class AddonRig {
public:
    AddonRig(SimModel model = SimModel::TX3, int guiType = 166, int commway = 0);
    ~AddonRig();

    template <typename T> T* w(const char* name) const {
        T* found = win->findChild<T*>(QString::fromLatin1(name));
        if (!found) qFatal("no widget %s", name);
        return found;
    }
    // A mouse click, as the user makes it (a disabled button ignores it).
    void click(const char* button) const;
    QString status() const;
    bool enabled(const char* name) const;

    // A parameter frame from its bytes before the checksum, sealed independently of the
    // program's catalogue.
    static QByteArray frame(std::initializer_list<int> withoutChecksum);
    // The frames the host sent since the rig was made (or since clearFrames()).
    QList<QByteArray> frames() const { return tool.hostFrames(); }
    void clearFrames() { tool.clearRecords(); }
    // A predicate that picks the frames equal to `f`, for fault injection.
    static std::function<bool(const QByteArray&)> is(const QByteArray& f);

    SimTool tool;
    std::unique_ptr<SerialPort> port;
    ScriptedPrompts prompts;
    std::unique_ptr<AddonFunctionsWin> win;
};

// Generous bound for an operation of sixteen steps on the shortened table, retries included.
constexpr int OperationTimeoutMs = 15000;
