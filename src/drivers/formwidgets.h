#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

// The widgets every model form carries under the same object names. Each form has a generated
// class of its own; formWidgets() picks the shared ones out of any of them, so the shared code
// never depends on which model it serves.
struct FormWidgets {
    QLabel* labelMsgStatus;
    QSlider* horizontalSliderLevel;
    QSpinBox* spinDimminglevel;
    QPushButton* btnDimming;
    QPushButton* btnAddonFunctions;
    QPushButton* btnConfig;

    QSpinBox* spinDefaultlevel;
    QPushButton* btnWriteRDMFeature;
    QPushButton* btnReadRDMFeature;
    QSpinBox* spinBoxAddress;
    QPushButton* btnWriteRDMAddr;
    QPushButton* btnReadRDMAddr;
    QLineEdit* lineEditCurrent;
    QPushButton* btnCurrentPrgramming;
    QPushButton* btnCurrentPrgrammingRead;

    QComboBox* cbNTCType;
    QLineEdit* lineEditHighOTP;
    QPushButton* btnOTP;
    QPushButton* btnOTPRead;

    QAction* actionSaveprofile;
    QAction* actionLoad;
};

template <class Ui> FormWidgets formWidgets(Ui& ui) {
    return {ui.labelMsgStatus,   ui.horizontalSliderLevel, ui.spinDimminglevel,
            ui.btnDimming,       ui.btnAddonFunctions,     ui.btnConfig,
            ui.spinDefaultlevel, ui.btnWriteRDMFeature,    ui.btnReadRDMFeature,
            ui.spinBoxAddress,   ui.btnWriteRDMAddr,       ui.btnReadRDMAddr,
            ui.lineEditCurrent,  ui.btnCurrentPrgramming,  ui.btnCurrentPrgrammingRead,
            ui.cbNTCType,        ui.lineEditHighOTP,       ui.btnOTP,
            ui.btnOTPRead,       ui.actionSaveprofile,     ui.actionLoad};
}

// What the three- and two-channel forms add: the channel boxes, the address mode and the
// channel selectors of the per-channel parameters.
struct ChannelFormWidgets {
    QCheckBox* checkBoxChannelMask1;
    QComboBox* cbPersonality;
    QPushButton* btnWritePersonality;
    QPushButton* btnReadPersonality;
    QComboBox* cbPersonalityChannel;
    QComboBox* cbDeviceAddr;
    QComboBox* cbChannel;
};

template <class Ui> ChannelFormWidgets channelFormWidgets(Ui& ui) {
    return {ui.checkBoxChannelMask1,
            ui.cbPersonality,
            ui.btnWritePersonality,
            ui.btnReadPersonality,
            ui.cbPersonalityChannel,
            ui.cbDeviceAddr,
            ui.cbChannel};
}
