#pragma once

#include "driverwindow.h"
#include "frames.h"
#include "testsupport.h"
#include "texttrail.h"
#include "windowrig.h"

// What the cases on a model window look at.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <memory>

// A model window on the simulated tool, opened as the routing opens it: one driver of the
// window's model on the line, the tool's port open, the window shown.
class DriverRig : public WindowRig {
public:
    explicit DriverRig(SimModel model);
    ~DriverRig() override;

    // `state` true skips the initial read; `commway` other than 0 is broadcast mode.
    DriverWindow* open(bool state, int commway);
    DriverWindow* window() const { return win.get(); }
    QWidget* view() const override { return win.get(); }

private:
    std::unique_ptr<DriverWindow> win;
};
